# Makes the demo's norms table from its item file (source/polozky.kam.txt, 14 lines per item:
# line 13 the scale, line 14 the keyed answer).
#
# The table has ten blocks of 27 rows: women in age groups 1 to 5, then men in age groups 1
# to 5. Row r of a block is raw score r (0 to 26); it holds sixteen fields of four characters,
# the norm scores of scales 1 to 16 ("A" to "Q4"), right-aligned.
#
# A scale's norm score climbs evenly from 1 at raw score 0 to 10 at the highest raw score its
# items can give (1 point per item on scale 2, else 3 for an item keyed 2 and 2 for one keyed
# 1 or 3), and stays at 10 above it. Each block moves a scale one point up or down or leaves
# it, so that gender and age group make a visible difference. Scores never fall as the raw
# score rises.
NR % 14 == 13 { scale = $1 + 0 }
NR % 14 == 0 {
  key = $1 + 0
  if (scale == 2) highest[scale] += 1
  else if (key == 2) highest[scale] += 3
  else highest[scale] += 2
}
END {
  for (block = 0; block < 10; block++) {
    for (raw = 0; raw <= 26; raw++) {
      row = ""
      for (scale = 1; scale <= 16; scale++) {
        top = (scale in highest) ? highest[scale] : 26
        norm = int(1 + 9 * raw / top + 0.5) + (scale + block) % 3 - 1
        if (norm < 1) norm = 1
        if (norm > 10) norm = 10
        row = row sprintf("%4d", norm)
      }
      print row
    }
  }
}
