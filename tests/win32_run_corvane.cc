// run_corvane on Windows: CreateProcess with pipes for the output, and the
// whole 32-bit exit status from GetExitCodeProcess, which a Unix parent of
// wine would see only in its low 8 bits. A control-C goes through a console
// of the test's own that the run shares.
#include <windows.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "run_corvane.h"

namespace corvane::testing {
namespace {

// Under wine the build's Unix paths are on drive Z:.
std::string windows_path(const std::string& path) {
  std::string windows;
  if (!path.empty() && path.front() == '/') windows.append("Z:");
  for (char ch : path) windows.push_back(ch == '/' ? '\\' : ch);
  return windows;
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe inheritable_pipe() {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

void drain(HANDLE from, std::string& into) {
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) into.append(chunk, got);
  CloseHandle(from);
}

BOOL WINAPI keep_the_test_running(DWORD) { return TRUE; }

// Once per test process: a console of its own that the runs share, so that
// a control event can be sent to them; the test's handler keeps the test
// alive when one comes. Wine closes the standard handles when a console is
// let go, so the test's own are put aside meanwhile; the console is kept.
void share_a_console() {
  static bool made = false;
  if (made) return;
  const DWORD standard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved[3];
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  for (int k = 0; k < 3; ++k) {
    saved[k] = GetStdHandle(standard[k]);
    SetStdHandle(standard[k], nothing);
  }
  FreeConsole();
  made = AllocConsole();
  for (int k = 0; k < 3; ++k) SetStdHandle(standard[k], saved[k]);
  if (!made) throw std::runtime_error("AllocConsole");
  SetConsoleCtrlHandler(keep_the_test_running, TRUE);
}

}  // namespace

bool running_as_root() { return false; }

RunResult run_corvane(const std::string& directory, const RunOptions& options) {
  DWORD event = 0;
  if (options.send_signal == SIGINT) {
    event = CTRL_C_EVENT;
  } else if (options.send_signal == SIGBREAK) {
    event = CTRL_BREAK_EVENT;
  } else if (options.send_signal != 0) {
    throw std::invalid_argument("no console event stands for that signal");
  }
  if (options.send_signal != 0) share_a_console();

  Pipe out = inheritable_pipe(), err = inheritable_pipe();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                               0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  // Built by appends: GCC 12 at -O3 gives a false -Wrestrict on "\"" + text.
  std::string command(1, '"');
  command.append(windows_path(CORVANE_BINARY)).push_back('"');
  // Arguments without blanks or quotes go as they are.
  for (const std::string& argument : options.arguments) command.append(1, ' ').append(argument);
  const std::string where = windows_path(directory);
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, where.c_str(),
                                      &startup, &process);
  CloseHandle(out.write);
  CloseHandle(err.write);
  CloseHandle(nothing);
  if (!started) {
    CloseHandle(out.read);
    CloseHandle(err.read);
    throw std::runtime_error("CreateProcess: " + std::to_string(GetLastError()));
  }

  std::thread sender;
  if (options.send_signal != 0) {
    sender = std::thread([&] {
      if (options.signal_when) {
        while (!options.signal_when() && WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT) {
        }
      } else {
        Sleep(static_cast<DWORD>(options.signal_delay_ms));
      }
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) GenerateConsoleCtrlEvent(event, 0);
    });
  }
  RunResult result;
  std::thread error_reader(drain, err.read, std::ref(result.err));
  drain(out.read, result.out);
  error_reader.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  if (sender.joinable()) sender.join();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.exit_code = code;
  result.exit_status = static_cast<int>(code);
  return result;
}

}  // namespace corvane::testing
