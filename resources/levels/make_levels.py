#!/usr/bin/env python3
"""Writes the level files of the timed level games, level_02.xml (level 1) to level_30.xml
(level 29). Pieces are laid out in the 1024 x 768 design space in rows that overlap the row
behind them, so every layout can be cleared front to back; later levels have more rows, more
pieces and turned wing pieces. Run it from this folder after changing the layouts."""

W, H = 92, 138          # an upright piece in design units (about a card on a 1024-wide table)
TOP = 170               # design y of the back row's top edge
ROW_STEP = 70           # rows overlap the row behind them by about half a card
PITCH = 100


def layout(level):
    target = 14 + round((level - 1) * 24 / 28)      # 14 pieces at level 1 up to 38 at level 29
    wings = 0 if level < 8 else min(4, 1 + (level - 8) // 6)
    rest = target - 2 * wings
    rows = min(5, max(-(-rest // 7), 2 + (level - 1) // 7))   # 2 rows at level 1, 5 at the end
    sizes = [rest // rows] * rows
    for r in range(rest % rows):                     # the extra pieces go to the front rows
        sizes[rows - 1 - r] += 1
    pieces = []                                      # (x, y, w, h), back to front
    for r, count in enumerate(sizes):
        assert count <= 7, (level, sizes)
        span = (count - 1) * PITCH
        x0 = 512 - span / 2 - W / 2 + (25 if r % 2 else -25) * (count < 7)
        y = TOP + r * ROW_STEP
        for k in range(count):
            pieces.append((int(x0 + k * PITCH), y, W, H))
    # Turned wing pieces at both sides, each lying over the one above it.
    for k in range(wings):
        y = TOP + 60 + k * 55
        pieces.append((24, y, H, W))
        pieces.append((1024 - 24 - H, y, H, W))
    return pieces


def write(level):
    pieces = layout(level)
    assert len(pieces) <= 40, (level, len(pieces))
    n = len(pieces)
    # High keys sit in the front rows, low keys (from level 10) deeper in the layout.
    highs = {n - 1 - 2 * i for i in range(3 + level // 10)}
    lows = {2 * i + 1 for i in range(3 + level // 10)}
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<!-- Velmora Solitaire Minute, level {level}: {n} pieces -->',
             '<level>']
    for i, (x, y, w, h) in enumerate(pieces):
        sprite = "14.png" if i in highs else "27.png" if i in lows else "card.png"
        lines += [f'  <Size value="{{{w}, {h}}}"/>',
                  '  <object>',
                  f'    <Position value="{{{x}, {y}}}"/>',
                  f'    <Sprite value="{sprite}"/>',
                  '  </object>']
    lines.append('</level>')
    with open(f"level_{level + 1:02d}.xml", "w") as f:
        f.write("\n".join(lines) + "\n")
    return n


if __name__ == "__main__":
    for level in range(1, 30):
        print(level, write(level))
