"""How a test that needs programs or libraries from outside the project
(the Game Boy toolchains, mGBA's core, Pillow) ends when one is missing:
skipped (CTest's status 77) with a line that names it, or failed when
GBTOOLS_REQUIRE_PEERS=1 says that every one must be there, as CI says once
it has put the peers on PATH."""
import os

SKIPPED = 77
FAILED = 1


def required():
    """Whether every peer must be there."""
    return os.environ.get("GBTOOLS_REQUIRE_PEERS") == "1"


def missing(what):
    """The status of a test that cannot run without `what` (the line names
    it): skipped, or failed when every peer is required."""
    if required():
        print(f"failed: {what} (every peer is required: GBTOOLS_REQUIRE_PEERS=1)")
        return FAILED
    print(f"skipped: {what}")
    return SKIPPED


def left_out(note):
    """A part of a test left out for want of a peer: a note, or the test
    ends failed (the line names the peer) when every peer is required."""
    if required():
        print(f"failed: {note} (every peer is required: GBTOOLS_REQUIRE_PEERS=1)")
        raise SystemExit(FAILED)
    print(f"note: {note}")
