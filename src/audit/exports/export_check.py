"""Checks a NetCDF and a CSV export against the records they were written from.

Usage: export_check.py FILE.nc FILE.csv EXPECTED.json
EXPECTED.json holds with_position, names, usual_names and records (year,
primary_stamp, secondary_stamp, heading, course, speed (in tenths), flags,
day_file, day, day_file_line, primary_line, secondary_line, lat, lon). Exits 1
at the first difference.
"""
import csv
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np
import xarray as xr

MEANINGS = ["misaligned", "value_from_earlier_record", "does_not_fit", "not_a_number"]
FILL = 9.969209968386869e36
INT_FILL = -2147483647


def fail(message):
    print("export_check: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def instant(year, stamp):
    """The stamp's instant: 1 January of the year plus stamp - 1 days, to the millisecond."""
    return np.datetime64(f"{year:04d}-01-01T00:00:00.000", "ms") + np.timedelta64(
        int(round((stamp - 1.0) * 86400000.0)), "ms")


def iso(moment):
    return np.datetime_as_string(moment, unit="ms") + "Z"


def same_values(found, expected, name):
    for k, (f, e) in enumerate(zip(found, expected)):
        if e is None:
            check(math.isnan(f), f"{name}[{k}] = {f}, expected missing")
        else:
            check(f == e, f"{name}[{k}] = {f!r}, expected {e!r}")


def same_tenths(found, tenths, name):
    """Values unpacked from whole tenths: the tenths times the scale factor, as CF unpacks them."""
    same_values(found, [None if t is None else t * 0.1 for t in tenths], name)


def check_netcdf(path, wanted):
    records = wanted["records"]
    names = wanted["names"]
    ds = xr.open_dataset(path)
    n = len(records)
    check(ds.dims["obs"] == n, f"{ds.dims['obs']} records, expected {n}")
    check(ds.attrs["Conventions"] == "CF-1.8, ACDD-1.3", "Conventions")
    for attribute in ["title", "history", "source", "date_created", "time_coverage_start", "time_coverage_end"]:
        check(ds.attrs.get(attribute), f"no global attribute {attribute}")

    for variable, stamp in [("time", "primary_stamp"), ("secondary_time", "secondary_stamp")]:
        times = ds[variable].values
        check(np.issubdtype(times.dtype, np.datetime64), f"{variable} does not decode: {times.dtype}")
        expected = np.array([instant(r["year"], r[stamp]) for r in records], dtype="datetime64[ns]")
        differ = np.nonzero(times != expected)[0]
        check(len(differ) == 0, f"{variable} differs first at {differ[:1]}")
        check(ds[variable].encoding.get("calendar") == "standard", f"{variable} calendar")
    times = ds["time"].values
    years = [r["year"] for r in records]
    new_year = years.index(years[-1])
    check(new_year == 0 or times[new_year] > times[new_year - 1], "the new year's first time is not later")
    check(np.all(np.diff(times) > np.timedelta64(0, "ns")), "times out of order")
    check(iso(times[0].astype("datetime64[ms]")) == ds.attrs["time_coverage_start"], "time_coverage_start")
    check(iso(times[-1].astype("datetime64[ms]")) == ds.attrs["time_coverage_end"], "time_coverage_end")

    for name, key, units, standard in zip(names, ["heading", "course", "speed"], ["degree", "degree", "knot"],
                                          ["platform_orientation", "platform_course", "platform_speed_wrt_ground"]):
        variable = ds[name]
        check(variable.dtype == np.float64, f"{name} unpacks to {variable.dtype}")
        same_tenths(variable.values, [r[key] for r in records], name)
        check(variable.encoding["_FillValue"] == INT_FILL, f"{name} _FillValue")
        check(variable.encoding["scale_factor"] == 0.1 and variable.encoding["dtype"] == np.int32,
              f"{name} is not packed in whole tenths")
        if wanted["usual_names"]:
            check(variable.attrs.get("units") == units, f"{name} units")
            check(variable.attrs.get("standard_name") == standard, f"{name} standard_name")
        else:
            check("standard_name" not in variable.attrs and "units" not in variable.attrs,
                  f"{name} keeps a standard name or units")

    flag = ds["quality_flag"]
    check(list(flag.attrs["flag_masks"]) == [1, 2, 4, 8], "flag_masks")
    check(flag.attrs["flag_meanings"].split() == MEANINGS, "flag_meanings")
    check(list(flag.values) == [r["flags"] for r in records], "quality_flag values")
    for key in ["day", "day_file_line", "primary_line", "secondary_line"]:
        check(list(ds[key].values) == [r[key] for r in records], f"{key} values")
    check(list(ds["year"].values) == years, "year values")

    # The missing values are the fill value in the file itself.
    raw = xr.open_dataset(path, mask_and_scale=False, decode_times=False)
    for name, key in zip(names, ["heading", "course", "speed"]):
        stored = [INT_FILL if r[key] is None else r[key] for r in records]
        check(list(raw[name].values) == stored, f"{name}: the stored tenths or fill values differ")
    check(any(r["heading"] is None for r in records), "no missing heading to check")

    if wanted["with_position"]:
        check(ds.attrs.get("featureType") == "trajectory", "featureType")
        check(ds["trajectory"].attrs.get("cf_role") == "trajectory_id", "trajectory cf_role")
        check(str(ds["trajectory"].values) == "TEST24", "trajectory name")
        for key, standard, units in [("lat", "latitude", "degrees_north"), ("lon", "longitude", "degrees_east")]:
            check(ds[key].attrs.get("standard_name") == standard and ds[key].attrs.get("units") == units,
                  f"{key} attributes")
            same_values(ds[key].values, [r[key] for r in records], key)
            known = [r[key] for r in records if r[key] is not None]
            check(min(known) <= float(ds[key].min()) and float(ds[key].max()) <= max(known), f"{key} range")
        check(ds[names[0]].encoding.get("coordinates") == "time lat lon", "coordinates")
    else:
        check("featureType" not in ds.attrs and "trajectory" not in ds and "lat" not in ds,
              "a time series has a position")


def value_text(value, decimals):
    return "" if value is None else f"{value:.{decimals}f}"


def tenths_text(tenths):
    if tenths is None:
        return ""
    return ("-" if tenths < 0 else "") + f"{abs(tenths) // 10}.{abs(tenths) % 10}"


def check_csv(path, wanted):
    records = wanted["records"]
    with open(path, newline="") as file:
        rows = list(csv.reader(file))
    header = ["time", "secondary_time"] + wanted["names"] + [
        "quality_flag", "day_file", "day", "day_file_line", "primary_line", "secondary_line"]
    if wanted["with_position"]:
        header += ["lat", "lon"]
    check(rows[0] == header, f"CSV header {rows[0]}")
    check(len(rows) == len(records) + 1, f"{len(rows) - 1} CSV rows, expected {len(records)}")
    for k, (row, r) in enumerate(zip(rows[1:], records)):
        expected = [iso(instant(r["year"], r["primary_stamp"])), iso(instant(r["year"], r["secondary_stamp"])),
                    tenths_text(r["heading"]), tenths_text(r["course"]), tenths_text(r["speed"]),
                    "|".join(m for bit, m in enumerate(MEANINGS) if r["flags"] & (1 << bit)),
                    r["day_file"], str(r["day"]), str(r["day_file_line"]), str(r["primary_line"]),
                    str(r["secondary_line"])]
        if wanted["with_position"]:
            expected += [value_text(r["lat"], 7), value_text(r["lon"], 7)]
        check(row == expected, f"CSV row {k + 1}: {row}, expected {expected}")
    import day_file_check
    from_csv = day_file_check.csv_records(path, wanted["names"])
    if day_file_check.check_pandas(path, from_csv, wanted["names"]):
        print("pandas reads the same records")


def main():
    nc_path, csv_path, expected_path = sys.argv[1:4]
    with open(expected_path) as file:
        wanted = json.load(file)
    check_netcdf(nc_path, wanted)
    check_csv(csv_path, wanted)
    print(f"checked {len(wanted['records'])} records")


if __name__ == "__main__":
    main()
