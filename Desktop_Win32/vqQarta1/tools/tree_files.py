"""The files the checks' tests write into a tree of their own."""
import os


def write(path, text):
    """Writes `text` to `path`, making the folders it needs."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
