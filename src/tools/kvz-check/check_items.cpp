/*
 * Replays the test's reading of the item file, one fixed-length record per configured item, and
 * checks each record against the raw lines. Each item's scale and key go into the report's item
 * list and the tally even when they are faulty, since the totals must describe what the test will
 * do. Faults of a single item are reported inside the loop. Shifted records, a wrong record count
 * and scales that can exceed the norms are reported after it, because they need the totals or
 * would otherwise repeat for item after item.
 */
#include <cstdlib>
#include <vector>

#include "check_steps.h"
#include "items/item_file.h"
#include "items/item_scoring.h"
#include "platform/text_reader.h"
#include "record/item_layout.h"

namespace {

// The item file's layout, counted in the raw file's line numbers.
constexpr std::size_t recordLines = itemRecordLines;
constexpr std::size_t displayLines = itemDisplayLines;
constexpr std::size_t scaleLine = itemScaleLine;
constexpr std::size_t keyLine = itemKeyLine;
constexpr std::size_t lineWidth = itemLineLength;

// An errorPosition of 0 means the whole text was accepted; other values are the 1-based column of
// the refused character.
bool parses(std::string_view text) {
  return parseInteger(text).errorPosition == 0;
}

// How far an item's scale and key numbers have slipped from lines 13 and 14: when one of those
// lines is not a number, the nearest pair of number lines within twelve lines either way.
// 0 when the item does not look shifted.
int shiftOf(const RawFile& raw, std::size_t firstLine, const ItemRecord& record) {
  if (parses(record.lines[scaleLine]) && parses(record.lines[keyLine])) return 0;
  const auto numberAt = [&](long line) {
    return line >= 1 && parses(raw.line(static_cast<std::size_t>(line)).substr(0, lineWidth));
  };
  const long scaleAt = static_cast<long>(firstLine + scaleLine - 1);
  for (long distance = 1; distance <= static_cast<long>(displayLines); ++distance) {
    for (const long shift : {distance, -distance}) {
      if (numberAt(scaleAt + shift) && numberAt(scaleAt + shift + 1))
        return static_cast<int>(shift);
    }
  }
  return 0;
}

struct ShiftedRecords {
  int firstItem = 0;  // the first item that looks shifted, or 0
  int shift = 0;      // by how many lines its numbers have slipped (+ later, - earlier)
  int count = 0;      // items that look shifted
};

// Checks a record whose numbers stand where they belong; checkItems keeps shifted records away, as
// their display text would be reported here as bad numbers. Scale and key are judged separately,
// so one item can give two errors.
void checkScaleAndKey(CheckContext& context, const CheckedFile& file, std::size_t firstLine,
                      const ItemRecord& record) {
  const std::string_view scaleText = record.lines[scaleLine];
  const ParsedInteger scale = parseInteger(scaleText);
  if (scale.errorPosition != 0) {
    // The column is the one where parsing stopped, so the report points at the offending
    // character; the range errors point at column 1 because the whole number is at fault.
    addLineDiagnostic(context, file, firstLine + scaleLine - 1, parseFaultColumn(scaleText, scale),
                      Severity::error, "scale-not-a-number",
                      filled(translated("the scale line {1} is not a number ({2}): the item counts "
                                        "on no scale"),
                             {quotedText(scaleText), parseFault(scaleText, scale)}));
  } else if (scale.value < 0 || scale.value > maxScale) {
    addLineDiagnostic(context, file, firstLine + scaleLine - 1, 1, Severity::error,
                      "scale-out-of-range",
                      filled(translated("the scale number {1} is outside 0-28: the item counts on "
                                        "no scale"),
                             {std::to_string(scale.value)}));
  }
  const std::string_view keyText = record.lines[keyLine];
  const ParsedInteger key = parseInteger(keyText);
  // What a bad key costs depends on the scale: in the key-only slot no answer can score, while
  // elsewhere answer 2 still gives its point. The text is built first because both key errors use
  // it.
  const std::string effect =
      scaleSlotOf(scale.value) == keyOnlySlot
          ? translated("no answer scores")
          : translated("no answer scores as keyed (only answer 2 gives 1 point)");
  if (key.errorPosition != 0) {
    addLineDiagnostic(context, file, firstLine + keyLine - 1, parseFaultColumn(keyText, key),
                      Severity::error, "key-not-a-number",
                      filled(translated("the key line {1} is not a number ({2}): {3}"),
                             {quotedText(keyText), parseFault(keyText, key), effect}));
  } else if (key.value < lowestAnswer || key.value > highestAnswer) {
    addLineDiagnostic(context, file, firstLine + keyLine - 1, 1, Severity::error,
                      "key-out-of-range",
                      filled(translated("the keyed answer {1} is outside 1-3: {2}"),
                             {std::to_string(key.value), effect}));
  }
}

// Compares the file's length with the number of items configured. Too few lines is an error at the
// end of the text; surplus lines give one warning, and only if one of them is not blank, so
// trailing empty lines pass.
void reportRecordCount(CheckContext& context, const CheckedFile& file, int itemCount) {
  if (itemCount < 1) return;
  const std::size_t lines = file.raw.lines.size();
  const std::size_t needed = recordLines * static_cast<std::size_t>(itemCount);
  if (lines < needed) {
    // With 14-line records, 30 lines and 3 items wanted, 2 items are complete, 2 lines are left
    // over, and item 3 is missing and cut short. With 28 lines it would be missing but not cut.
    const std::size_t complete = lines / recordLines;
    const bool one = complete + 1 == static_cast<std::size_t>(itemCount);
    const bool cut = lines % recordLines != 0;
    const std::string missing =
        numberRange(translatable("item {1}"), translatable("items {1} to {2}"), complete + 1,
                    static_cast<std::size_t>(itemCount));
    // Four whole sentences rather than assembled pieces, so that each can be translated with its
    // own grammar.
    const char* effect =
        one ? (cut ? translated("{1} (cut short) is shown with empty lines and counts on no scale")
                   : translated("{1} is shown with empty lines and counts on no scale"))
            : (cut ? translated("{1} (the first of them cut short) are shown with empty lines and "
                                "count on no scale")
                   : translated("{1} are shown with empty lines and count on no scale"));
    std::string message =
        filled(
            translatedCount(
                "the file ends after {1} lines, {2} complete items; kvz.cfg asks for {3}",
                "the file ends after {1} lines, {2} complete items; kvz.cfg asks for {3}", lines),
            {std::to_string(lines), std::to_string(complete), std::to_string(itemCount)}) +
        ": " + filled(effect, {missing});
    addDiagnostic(context, file, file.raw.textEnd, Severity::error, "too-few-items",
                  std::move(message));
    // A file that is too short has no surplus lines to look for.
    return;
  }
  for (std::size_t line = needed + 1; line <= lines; ++line) {
    if (isBlank(file.raw.line(line))) continue;
    addLineDiagnostic(context, file, needed + 1, 1, Severity::warning, "extra-lines",
                      filled(translatedCount("kvz.cfg asks for {1} items: the test never reads "
                                             "this line or those after it",
                                             "kvz.cfg asks for {1} items: the test never reads "
                                             "this line or those after it",
                                             static_cast<unsigned long>(itemCount)),
                             {std::to_string(itemCount)}));
    break;
  }
}

}  // namespace

void checkItems(CheckContext& context, const CheckedFile& file, const Configuration& config) {
  checkTextBytes(context, file, FileKind::display);
  const RawFile& raw = file.raw;
  std::vector<ItemValues> items;
  ScaleTally tally;
  std::array<int, maxScale + 1> overflowItem{};  // the item that took a scale above 26
  ShiftedRecords shifted;

  TextReader reader = textReaderOver(raw.bytes);
  for (int item = 1; item <= config.itemCount; ++item) {
    const ItemRecord record = readItemRecord(reader);
    const std::size_t firstLine = recordLines * static_cast<std::size_t>(item - 1) + 1;
    for (std::size_t line = 1; line <= recordLines; ++line) {
      // record.lines counts from 1 like the layout constants. The raw line is cut to the width the
      // test reads, so an overlong line is not taken for a disagreement.
      if (raw.line(firstLine + line - 1).substr(0, lineWidth) != record.lines[line].view()) {
        addReaderDisagreement(context, file, firstLine + line - 1, translatable("this line"));
      }
    }

    // The values are taken without looking at errorPosition: the report needs what the test
    // computes with, and the faults are described further down.
    const ItemValues values{parseInteger(record.lines[scaleLine]).value,
                            parseInteger(record.lines[keyLine]).value};
    items.push_back(values);
    const int slot = scaleSlotOf(values.scale);
    ++tally.items[slot];
    tally.highestRawScore[slot] += highestPointsFor(slot, values.key);
    // Only the primary scales have norms to exceed. The check for 0 keeps the first item that
    // crosses the limit: if a scale stands at 25 and an item can add 2, that item is recorded, and
    // later ones do not replace it.
    if (slot >= 1 && slot <= primaryScales && tally.highestRawScore[slot] > maxRawScore &&
        overflowItem[slot] == 0) {
      overflowItem[slot] = item;
    }

    for (std::size_t line = firstLine; line < firstLine + recordLines; ++line) {
      if (raw.line(line).size() <= lineWidth) continue;
      addLineDiagnostic(context, file, line, lineWidth + 1, Severity::warning, "long-line",
                        "the line is longer than 80 characters: the test reads the first 80");
    }
    // A record without its key line in the file is left to reportRecordCount; checking it here
    // would add a scale and a key error for each missing item. It has already been counted in the
    // tally.
    if (firstLine + keyLine - 1 > raw.lines.size()) continue;  // reported with the count
    if (const int shift = shiftOf(raw, firstLine, record); shift != 0) {
      // Only the first shifted item keeps its details, since one displaced line usually makes the
      // following items look shifted as well. The rest are just counted.
      if (shifted.count++ == 0) {
        shifted.firstItem = item;
        shifted.shift = shift;
      }
      continue;
    }
    checkScaleAndKey(context, file, firstLine, record);
  }

  if (shifted.count > 0) {
    const std::size_t firstLine = recordLines * static_cast<std::size_t>(shifted.firstItem - 1) + 1;
    const int distance = std::abs(shifted.shift);
    const std::size_t scaleAt = firstLine + scaleLine - 1 + static_cast<std::size_t>(shifted.shift);
    const std::string lines =
        filled(translatedCount("{1} line", "{1} lines", static_cast<unsigned long>(distance)),
               {std::to_string(distance)});
    const std::string where = filled(
        shifted.shift > 0 ? translated("item {1} looks shifted: its scale and key numbers stand on "
                                       "lines {2} and {3}, {4} below lines 13 and 14 of the item")
                          : translated("item {1} looks shifted: its scale and key numbers stand on "
                                       "lines {2} and {3}, {4} above lines 13 and 14 of the item"),
        {std::to_string(shifted.firstItem), std::to_string(scaleAt), std::to_string(scaleAt + 1),
         lines});
    const std::string display = numberRange(
        translatable("line {1}"), translatable("lines {1} to {2}"), firstLine, scaleAt - 1);
    const std::string effect = filled(
        shifted.shift > 0
            ? translated(
                  "its display {1} hold more than 12 lines, which moves every later item too")
            : translated(
                  "its display {1} hold fewer than 12 lines, which moves every later item too"),
        {display});
    const std::string count =
        filled(translatedCount("{1} item looks shifted", "{1} items look shifted",
                               static_cast<unsigned long>(shifted.count)),
               {std::to_string(shifted.count)});
    addLineDiagnostic(context, file, firstLine, 1, Severity::error, "shifted-items",
                      where + ": " + effect + " (" + count + ")");
  }
  reportRecordCount(context, file, config.itemCount);
  // Runs after the loop so that the message can give the scale's final maximum and item count,
  // while the position stays at the scale line of the item that crossed the limit.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    if (overflowItem[scale] == 0) continue;
    const std::size_t line =
        recordLines * static_cast<std::size_t>(overflowItem[scale] - 1) + scaleLine;
    addLineDiagnostic(
        context, file, line, 1, Severity::error, "scale-over-26",
        filled(translated("scale {1} ({2}) can reach a raw score of {3} with its {4} items, above "
                          "26 from this item on: the norms have no row for it, so such a score "
                          "converts to norm score 0"),
               {scaleLabel(scale), std::to_string(scale),
                std::to_string(tally.highestRawScore[scale]), std::to_string(tally.items[scale])}));
  }
  // Stored last, because the messages above still read the tally.
  context.report.items = std::move(items);
  context.report.scales = tally;
}
