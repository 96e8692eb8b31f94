#!/usr/bin/python3
# Reference values for the ephemeris tests, from astropy: sun and moon altitude and
# azimuth at a site (no refraction), the moon's lit fraction, and the night's dusk and
# dawn at an altitude. Run it (offline: no IERS download) to rebuild the table beside it:
#   astro/testdata/make_reference.py > astro/testdata/astropy_reference.txt
import numpy as np
from astropy.utils import iers

iers.conf.auto_download = False
iers.conf.auto_max_age = None
iers.conf.iers_degraded_accuracy = "ignore"

import warnings
warnings.simplefilter("ignore")

import astropy.units as u
from astropy.coordinates import AltAz, EarthLocation, get_body, get_sun
from astropy.time import Time

SITES = {
    "svalbard": (78.148, 16.043, 520),
    "tromso": (69.65, 18.96, 100),
    "boulder": (40.0, -105.27, 1650),
    "dunedin": (-45.87, 170.5, 10),
    "mawson": (-67.6, 62.87, 15),
}
INSTANTS = ["2025-03-20 18:00:00", "2026-06-21 00:00:00", "2026-09-23 06:30:00",
            "2026-12-21 12:00:00", "2027-01-10 21:15:00", "2027-04-03 03:45:00"]
# (site, the noon the night follows in UT, altitude)
NIGHTS = [("boulder", "2026-03-20 19:00:00", -12), ("boulder", "2026-03-20 19:00:00", -18),
          ("dunedin", "2026-06-21 00:00:00", -6), ("tromso", "2026-09-23 11:00:00", -12),
          ("svalbard", "2026-12-21 11:00:00", -12), ("svalbard", "2026-12-21 11:00:00", -6),
          ("tromso", "2026-06-21 11:00:00", -12), ("mawson", "2026-06-21 08:00:00", -18),
          ("mawson", "2026-12-21 08:00:00", -6)]


def location(name):
    lat, lon, height = SITES[name]
    return EarthLocation(lat=lat * u.deg, lon=lon * u.deg, height=height * u.m)


def sun_altitude(loc, times):
    return get_sun(times).transform_to(AltAz(obstime=times, location=loc)).alt.deg


def unix(t):
    return int(round(t.unix))


def positions():
    for name in SITES:
        loc = location(name)
        for text in INSTANTS:
            t = Time(text, scale="utc")
            frame = AltAz(obstime=t, location=loc)
            sun = get_sun(t).transform_to(frame)
            moon = get_body("moon", t, loc).transform_to(frame)
            # The lit fraction from the phase angle, seen from the earth's centre.
            sun_g, moon_g = get_sun(t), get_body("moon", t)
            elongation = sun_g.separation(moon_g).rad
            phase = np.arctan2(sun_g.distance * np.sin(elongation),
                               moon_g.distance - sun_g.distance * np.cos(elongation))
            lit = (1 + np.cos(phase.value)) / 2
            print(f"position {name} {unix(t)} {sun.alt.deg:.4f} {sun.az.deg:.4f} "
                  f"{moon.alt.deg:.4f} {moon.az.deg:.4f} {lit:.5f}")


def crossing(loc, a, b, angle, down):
    """The second in (a, b] at which the sun passes `angle`, by bisection."""
    while b - a > 1:
        m = (a + b) // 2
        alt = sun_altitude(loc, Time(m, format="unix"))
        if (alt <= angle) == down:
            b = m
        else:
            a = m
    return b


def nights():
    for name, noon, angle in NIGHTS:
        loc = location(name)
        start = unix(Time(noon, scale="utc"))
        grid = start + np.arange(0, 86400 + 1, 60)
        alt = sun_altitude(loc, Time(grid, format="unix"))
        down = alt <= angle
        dusk = dawn = "-"
        if down[0]:
            dusk = "dark"
            rise = np.nonzero(~down)[0]
            if len(rise):
                dawn = crossing(loc, grid[rise[0] - 1], grid[rise[0]], angle, False)
        else:
            fall = np.nonzero(down)[0]
            if len(fall):
                dusk = crossing(loc, grid[fall[0] - 1], grid[fall[0]], angle, True)
                rise = np.nonzero(~down[fall[0]:])[0]
                if len(rise):
                    i = fall[0] + rise[0]
                    dawn = crossing(loc, grid[i - 1], grid[i], angle, False)
        print(f"night {name} {start} {angle} {dusk} {dawn}")


print("# astro/testdata/make_reference.py: astropy's sun and moon for the ephemeris tests")
print("# position SITE UT_SECONDS SUN_ALT SUN_AZ MOON_ALT MOON_AZ MOON_LIT")
print("# night SITE NOON_UT_SECONDS ANGLE DUSK|dark|- DAWN|-")
for name, (lat, lon, height) in SITES.items():
    print(f"site {name} {lat} {lon} {height}")
positions()
nights()
