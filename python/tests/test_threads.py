"""Long operations release the GIL: Python threads run them side by side."""
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import zel
from conftest import random_grid

U = zel.CellmapUtils


def test_threads_on_different_grids_match_serial_results():
    rng = np.random.default_rng(3)
    grids = [random_grid(rng, 300, 400, density=0.4) for _ in range(6)]

    def work(g):
        labels = U.explodeCellmapIntoConnectedLoops(g, None)[1].cells.copy()
        return g.getFitCells(5, 7).cells.copy(), labels

    serial = [work(g) for g in grids]
    with ThreadPoolExecutor(4) as pool:
        parallel = list(pool.map(work, grids))
    for (fit_a, labels_a), (fit_b, labels_b) in zip(serial, parallel):
        np.testing.assert_array_equal(fit_a, fit_b)
        np.testing.assert_array_equal(labels_a, labels_b)


def other_thread_during(call, probe, tries=5):
    """Wakes a second thread running probe() just before call() and returns
    the first truthy probe result. With a switch interval far longer than the
    call, the probe can only run during it if the call lets the GIL go; its
    wake-up is left to the scheduler, so a few tries are allowed."""
    old = sys.getswitchinterval()
    sys.setswitchinterval(30.0)
    try:
        for _ in range(tries):
            seen = []
            go = threading.Event()
            other = threading.Thread(target=lambda: (go.wait(), seen.append(probe())))
            other.start()
            go.set()
            call()
            other.join()
            if seen[0]:
                return seen[0]
        return None
    finally:
        sys.setswitchinterval(old)


def test_other_threads_run_during_a_long_call():
    g = random_grid(np.random.default_rng(5), 2048, 2048, density=0.5)
    inside = [False]

    def label():
        inside[0] = True
        U.explodeCellmapIntoConnectedLoops(g, None)
        inside[0] = False

    assert other_thread_during(label, lambda: inside[0]), "no other thread ran while the labelling ran"


def test_a_grid_in_use_without_the_gil_is_not_reallocated():
    # A padding thread that gets the GIL while getFitCells reads the grid is
    # refused and changes nothing.
    g = random_grid(np.random.default_rng(9), 2048, 2048, density=0.5)

    def pad():
        shape = (g.rows(), g.cols())
        try:
            g.padd(1, zel.kAllSides, 0)
        except RuntimeError as e:
            return str(e), (g.rows(), g.cols()) == shape
        return None

    refused = other_thread_during(lambda: g.getFitCells(3, 3), pad)
    assert refused and "in use by a running operation" in refused[0] and refused[1]


def test_an_occupancy_read_without_the_gil_is_not_stamped():
    # A stamping thread that gets the GIL while fitMap reads the occupancy
    # is refused and changes nothing; after the call it stamps.
    sheet = random_grid(np.random.default_rng(11), 2048, 2048, density=0.05)
    occupancy = zel.Occupancy(sheet, 1)
    part = zel.PartMask(zel.Cellmap(zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default),
                                    np.ones((9, 9), np.uint8)), 1)
    before = occupancy.count()

    def stamp():
        try:
            occupancy.stamp(part, 0, 0)
        except RuntimeError as e:
            return str(e), occupancy.count() == before
        return None

    refused = other_thread_during(lambda: occupancy.fitMap(part), stamp)
    assert refused and "in use by a running operation" in refused[0] and refused[1]
    occupancy.stamp(part, 0, 0)
    occupancy.unstamp(part, 0, 0)
    assert occupancy.test(0, 0) is False
