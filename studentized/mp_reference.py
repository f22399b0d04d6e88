#!/usr/bin/env python3
# P(Q <= q) of the studentized range in 30 digits with mpmath (Debian's
# python3-mpmath), for the reference values of tests/studentized_range_test.cpp.
# Unlike the library it integrates the range over its smallest member and
# the outer integral over ln S in 10-point Gauss-Legendre panels of 0.04.
# Slow (a minute for a finite df on 15 processes): not run by the tests.
#
#   mp_reference.py Q K inf
#   mp_reference.py Q K DF ULO UHI    outer integral over ln S in [ULO, UHI]
#
# For a finite df choose [ULO, UHI] so that P(R <= Q e^ULO) and the mass of
# ln S above UHI are negligible; both are printed beside the result.
import sys
from multiprocessing import Pool

import mpmath as mp

mp.mp.dps = 30


def range_cdf(w, k):
    """P(R <= w) = k * integral phi(x) [Phi(x + w) - Phi(x)]^(k-1) dx."""
    n = k - 1
    f = lambda x: mp.npdf(x) * (mp.ncdf(x + w) - mp.ncdf(x)) ** n
    xs = [mp.mpf(-12) + i * mp.mpf("0.05") for i in range(24 * 20 + 1)]
    values = [f(x) for x in xs]
    top = max(values)
    if top == 0:
        return mp.mpf(0)
    keep = [x for x, v in zip(xs, values) if v > top * mp.mpf("1e-40")]
    return k * mp.quad(f, mp.linspace(keep[0] - mp.mpf("0.1"), keep[-1] + mp.mpf("0.1"), 41))


def legendre(n):
    nodes = []
    for i in range(n):
        x = mp.cos(mp.pi * (i + mp.mpf(3) / 4) / (n + mp.mpf(1) / 2))
        for _ in range(100):
            p0, p1 = mp.mpf(1), x
            for j in range(2, n + 1):
                p0, p1 = p1, ((2 * j - 1) * x * p1 - (j - 1) * p0) / j
            d = n * (x * p1 - p0) / (x * x - 1)
            x -= p1 / d
        nodes.append((x, 2 / ((1 - x * x) * d * d)))
    return nodes


Q, K = mp.mpf(sys.argv[1]), int(sys.argv[2])
DF = sys.argv[3]


def log_scale_density(u):
    df = mp.mpf(DF)
    a = df / 2
    return mp.exp(mp.log(2) + a * mp.log(a) - mp.loggamma(a) + df * u - a * mp.exp(2 * u))


def term(node):
    u, weight = node
    return weight * log_scale_density(u) * range_cdf(Q * mp.exp(u), K)


if __name__ == "__main__":
    if DF == "inf":
        print(sys.argv[1:4], mp.nstr(range_cdf(Q, K), 20))
        sys.exit(0)
    lo, hi, panel = mp.mpf(sys.argv[4]), mp.mpf(sys.argv[5]), mp.mpf("0.04")
    nodes = []
    u = lo
    while u < hi:
        nodes += [(u + panel / 2 * (x + 1), w * panel / 2) for x, w in legendre(10)]
        u += panel
    with Pool() as pool:
        total = mp.fsum(pool.map(term, nodes, chunksize=4))
    print(sys.argv[1:4], mp.nstr(total, 20), "P(R <= Q e^ULO):", mp.nstr(range_cdf(Q * mp.exp(lo), K), 3),
          "mass above UHI:", mp.nstr(mp.quad(log_scale_density, [hi, 10]), 3))
