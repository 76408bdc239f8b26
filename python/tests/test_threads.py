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


def test_other_threads_run_during_a_long_call():
    # With a switch interval far longer than the call, another thread can
    # only run during it if the call lets the GIL go. Its wake-up is left to
    # the scheduler, so a few tries are allowed before calling it a failure.
    rng = np.random.default_rng(5)
    g = random_grid(rng, 2048, 2048, density=0.5)
    old = sys.getswitchinterval()
    sys.setswitchinterval(30.0)
    try:
        seen = []
        for _ in range(5):
            inside = [False]
            go = threading.Event()
            other = threading.Thread(target=lambda: (go.wait(), seen.append(inside[0])))
            other.start()
            inside[0] = True
            go.set()
            U.explodeCellmapIntoConnectedLoops(g, None)
            inside[0] = False
            other.join()
            if seen[-1]:
                break
        assert any(seen), "no other thread ran while the labelling ran"
    finally:
        sys.setswitchinterval(old)


def test_a_grid_in_use_without_the_gil_is_not_reallocated():
    # A padding thread that gets the GIL while getFitCells reads the grid is
    # refused and changes nothing (as with the wake-up above, a few tries).
    rng = np.random.default_rng(9)
    g = random_grid(rng, 2048, 2048, density=0.5)
    old = sys.getswitchinterval()
    sys.setswitchinterval(30.0)
    try:
        refused = []
        for _ in range(5):
            go = threading.Event()
            shape = (g.rows(), g.cols())

            def pad():
                go.wait()
                try:
                    g.padd(1, zel.kAllSides, 0)
                except RuntimeError as e:
                    refused.append((str(e), (g.rows(), g.cols()) == shape))

            other = threading.Thread(target=pad)
            other.start()
            go.set()
            fit = g.getFitCells(3, 3)
            other.join()
            assert (fit.rows(), fit.cols()) == shape
            if refused:
                break
        assert refused and "in use by a running operation" in refused[0][0] and refused[0][1]
    finally:
        sys.setswitchinterval(old)
