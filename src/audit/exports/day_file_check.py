"""Checks corvane-audit's exports against the day files and the audit's JSON.

Usage: day_file_check.py REPORT.json FILE.csv FILE.nc|- DAY_FILE...
The day files in the run's order. Checks that the CSV (and the NetCDF file,
unless -) hold exactly the day files' lines in order, with times and values
equal to their columns as printed, times that run on, and a flag on exactly
the lines the audit counts hour by hour; pandas, where installed, reads the
same records from the CSV as the csv module. Exits 1 at the first difference.
"""
import csv
import datetime
import json
import math
import os
import sys

BITS = {"misaligned": 1, "value_from_earlier_record": 2, "does_not_fit": 4, "not_a_number": 8}
FIELDS = [(0, 10), (11, 10), (22, 6), (29, 6), (36, 6)]


def fail(message):
    print("day_file_check: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def day_lines(paths):
    lines = []
    for path in paths:
        with open(path, "rb") as f:
            for number, raw in enumerate(f.read().decode("ascii").split("\r\n")[:-1], start=1):
                check(len(raw) == 42, f"{path}:{number}: not a day line: {raw!r}")
                texts = [raw[a:a + n].strip() for a, n in FIELDS]
                lines.append({"file": os.path.basename(path), "line": number, "texts": texts})
    return lines


def printed_agrees(text, value, what):
    """A value read back agrees with a day-line column printed from it."""
    if "*" in text or text.lower() == "nan":
        check(value is None or math.isnan(value), f"{what}: {value} where the day line holds {text}")
        return
    check(value is not None and not math.isnan(value), f"{what}: missing where the day line holds {text}")
    decimals = len(text.split(".")[1]) if "." in text else 0
    check(abs(value - float(text)) <= 0.5 * 10 ** -decimals + 1e-9, f"{what}: {value} against {text}")


def day_of_year(moment):
    """The fractional day of the year of a UTC datetime, as column 1 counts it (1 January is day 1)."""
    start = datetime.datetime(moment.year, 1, 1, tzinfo=datetime.timezone.utc)
    return 1 + (moment - start).total_seconds() / 86400


def parse_time(text):
    check(text.endswith("Z") and len(text) == 24, f"time {text!r} is not ISO 8601 UTC with milliseconds")
    return datetime.datetime.strptime(text[:-1], "%Y-%m-%dT%H:%M:%S.%f").replace(tzinfo=datetime.timezone.utc)


def flags_by_hour(report):
    """The audit's counts for each combined hour before the stop, in order, with its pairs."""
    hours = []
    days = [day for run in report["runs"] for day in run["days"]] if "runs" in report else report["days"]
    for day in days:
        for hour in day["hours"]:
            if hour["state"] == "combined" and not hour["after_stop"]:
                hours.append(hour)
    return hours


def check_records(records, lines, report):
    check(len(records) == len(lines), f"{len(records)} records for {len(lines)} day lines")
    previous = None
    for record, line in zip(records, lines):
        where = f"{line['file']}:{line['line']}"
        check((record["day_file"], record["day_file_line"]) == (line["file"], line["line"]),
              f"{where}: record says {record['day_file']}:{record['day_file_line']}")
        for k, moment in ((0, record["time"]), (1, record["secondary_time"])):
            printed_agrees(line["texts"][k], day_of_year(moment), f"{where} time {k + 1}")
        if previous is not None:
            check(record["time"] >= previous, f"{where}: time runs back")
        previous = record["time"]
        for k, name in ((2, "heading"), (3, "course"), (4, "speed")):
            printed_agrees(line["texts"][k], record[name], f"{where} {name}")
        unwritten = [t for t in line["texts"] if "*" in t]
        check(bool(record["flags"] & BITS["does_not_fit"]) == bool(unwritten), f"{where}: does_not_fit flag")
        nan = [t for t in line["texts"] if t.lower() == "nan"]
        check(bool(record["flags"] & BITS["not_a_number"]) == bool(nan), f"{where}: not_a_number flag")
        line["asterisks"] = len(unwritten)
        line["nan"] = len(nan)
    # Hour by hour, the lines flagged as the audit counts them.
    at = 0
    for hour in flags_by_hour(report):
        these = records[at:at + hour["pairs"]]
        their_lines = lines[at:at + hour["pairs"]]
        at += hour["pairs"]
        where = f"{hour['primary_file']}"
        misaligned = sum(1 for r in these if r["flags"] & BITS["misaligned"])
        check(misaligned == hour["misaligned_pairs"], f"{where}: {misaligned} misaligned, the audit counts "
              f"{hour['misaligned_pairs']}")
        stale = sum(1 for r in these if r["flags"] & BITS["value_from_earlier_record"])
        check(stale <= hour["stale_comma_fields"] <= 3 * stale,
              f"{where}: {stale} lines with fields from earlier records, the audit counts "
              f"{hour['stale_comma_fields']} fields")
        check(sum(line["asterisks"] for line in their_lines) == hour["asterisk_fields"], f"{where}: asterisks")
        check(sum(line["nan"] for line in their_lines) == hour["nan_fields"], f"{where}: NaN")
        for r in these:
            check(r["primary_line"] == r["secondary_line"] and r["primary_line"] >= 2, f"{where}: lines")
    check(at == len(records), f"the audit's hours hold {at} pairs, the export {len(records)}")


VALUES = ("heading", "course", "speed")


def csv_records(path, names=VALUES):
    """The CSV's records; `names` are the CSV's columns for heading, course and speed."""
    with open(path, newline="", encoding="ascii") as f:
        rows = list(csv.DictReader(f))
    records = []
    for row in rows:
        flags = 0
        for name in filter(None, row["quality_flag"].split("|")):
            check(name in BITS, f"unknown flag {name}")
            flags |= BITS[name]
        record = {"time": parse_time(row["time"]), "secondary_time": parse_time(row["secondary_time"]),
                  "flags": flags, "day_file": row["day_file"], "day_file_line": int(row["day_file_line"]),
                  "primary_line": int(row["primary_line"]), "secondary_line": int(row["secondary_line"])}
        for key, name in zip(VALUES, names):
            record[key] = float(row[name]) if row[name] else None
        for name in ("lat", "lon"):
            if name in row:
                record[name] = float(row[name]) if row[name] else None
        records.append(record)
    return records


def pandas_records(path, names=VALUES):
    """The CSV's records as pandas reads them, in the form csv_records gives; None without pandas."""
    try:
        import pandas
    except ImportError:
        return None
    frame = pandas.read_csv(path, dtype={"day_file": str, "quality_flag": str}, keep_default_na=False,
                            na_values={name: [""] for name in (*names, "lat", "lon")},
                            float_precision="round_trip")
    records = []
    times = {}
    for name in ("time", "secondary_time"):
        parsed = pandas.to_datetime(frame[name], format="%Y-%m-%dT%H:%M:%S.%fZ").dt.tz_localize("UTC")
        times[name] = [moment.to_pydatetime() for moment in parsed]
    for k, row in enumerate(frame.itertuples(index=False)):
        row = row._asdict()
        flags = 0
        for name in filter(None, row["quality_flag"].split("|")):
            check(name in BITS, f"pandas: unknown flag {name}")
            flags |= BITS[name]
        record = {"time": times["time"][k], "secondary_time": times["secondary_time"][k], "flags": flags,
                  "day_file": row["day_file"], "day_file_line": int(row["day_file_line"]),
                  "primary_line": int(row["primary_line"]), "secondary_line": int(row["secondary_line"])}
        for key, name in (*zip(VALUES, names), ("lat", "lat"), ("lon", "lon")):
            if name in row:
                record[key] = None if math.isnan(row[name]) else float(row[name])
        records.append(record)
    return records


def check_pandas(path, from_csv, names=VALUES):
    """pandas gives the same records as the csv module."""
    from_pandas = pandas_records(path, names)
    if from_pandas is None:
        return False
    check(len(from_pandas) == len(from_csv), f"pandas reads {len(from_pandas)} records, csv {len(from_csv)}")
    for k, (a, b) in enumerate(zip(from_csv, from_pandas)):
        check(a == b, f"record {k + 1}: csv {a}, pandas {b}")
    return True


def netcdf_records(path):
    import numpy as np
    import xarray as xr
    with xr.open_dataset(path) as data:
        check(np.issubdtype(data["time"].dtype, np.datetime64), "time does not decode")
        check(data.attrs.get("Conventions") == "CF-1.8, ACDD-1.3", "Conventions")
        for name in ("title", "history", "source", "date_created", "time_coverage_start", "time_coverage_end"):
            check(name in data.attrs, f"no global attribute {name}")
        check(data["quality_flag"].attrs.get("flag_meanings") == " ".join(BITS), "flag_meanings")
        n = data.sizes["obs"]
        ms = lambda name: data[name].values.astype("datetime64[ms]").astype(np.int64)
        times, secondary = ms("time"), ms("secondary_time")
        epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
        records = []
        columns = {name: data[name].values for name in ("heading", "course", "speed", "quality_flag", "day",
                                                         "day_file_line", "primary_line", "secondary_line")}
        position = {name: data[name].values for name in ("lat", "lon") if name in data}
        for k in range(n):
            record = {"time": epoch + datetime.timedelta(milliseconds=int(times[k])),
                      "secondary_time": epoch + datetime.timedelta(milliseconds=int(secondary[k])),
                      "flags": int(columns["quality_flag"][k]),
                      "day_file": None, "day_file_line": int(columns["day_file_line"][k]),
                      "primary_line": int(columns["primary_line"][k]),
                      "secondary_line": int(columns["secondary_line"][k]), "day": int(columns["day"][k])}
            for name in ("heading", "course", "speed"):
                value = float(columns[name][k])
                record[name] = None if math.isnan(value) else value
            for name, values in position.items():
                value = float(values[k])
                record[name] = None if math.isnan(value) else value
            records.append(record)
        return records, data.attrs


def main():
    report_path, csv_path, nc_path = sys.argv[1:4]
    with open(report_path, encoding="utf-8") as f:
        report = json.load(f)
    lines = day_lines(sys.argv[4:])
    from_csv = csv_records(csv_path)
    check_records(from_csv, lines, report)
    checked = "csv"
    if check_pandas(csv_path, from_csv):
        checked += ", pandas"
    if nc_path != "-":
        from_nc, _ = netcdf_records(nc_path)
        for line, record in zip(lines, from_nc):
            record["day_file"] = line["file"]  # the NetCDF file holds the day; the file name is the CSV's
            check(line["file"].endswith(f"{record['day']:03d}.dat"), f"{line['file']}: day {record['day']}")
        check_records(from_nc, lines, report)
        for a, b in zip(from_csv, from_nc):
            same = all(a[name] == b[name] for name in a
                       if name not in ("day_file", "lat", "lon", "heading", "course", "speed"))
            # The NetCDF file holds whole tenths, unpacked as tenths times 0.1.
            for name in ("heading", "course", "speed"):
                same = same and ((a[name] is None and b[name] is None) or
                                 (a[name] is not None and b[name] is not None and
                                  round(a[name] * 10) == round(b[name] * 10)))
            # The CSV gives positions to 1e-7 degrees.
            for name in ("lat", "lon"):
                if name in a:
                    same = same and ((a[name] is None and b[name] is None) or abs(a[name] - b[name]) < 1e-7)
            check(same, f"CSV and NetCDF differ: {a} {b}")
        checked += " and netcdf"
    positions = [(r["lat"], r["lon"]) for r in from_csv if r.get("lat") is not None and r.get("lon") is not None]
    print(f"checked {len(lines)} lines ({checked}), {len(positions)} positions")
    if positions:
        print("lat %.6f %.6f lon %.6f %.6f" % (min(p[0] for p in positions), max(p[0] for p in positions),
                                               min(p[1] for p in positions), max(p[1] for p in positions)))


if __name__ == "__main__":
    main()
