"""The packaging tests' way of running a tool: its output comes back, and a
failure stops the test with what the tool said."""

import subprocess


def run(*command, **options):
    """Runs a command; its output is returned, a failure stops the test."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=120, **options)
    if result.returncode != 0:
        raise AssertionError(
            f"{' '.join(map(str, command))} exited with {result.returncode}\n"
            f"{result.stdout}{result.stderr}")
    return result
