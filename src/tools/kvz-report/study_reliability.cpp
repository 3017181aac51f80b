/*
 * Writes the reliability part of the study page as HTML. reliabilitySection picks the words of the
 * page's language, has itemStatisticsOf work out the figures, and for each item file writes a
 * heading, scaleTable's alphas and weakItems' list. The figures come in as optionals: an absent
 * one is shown as a dash by figureText and leaves the data attribute empty through exactText.
 * Words, scale labels and file names pass through escapedHtml before they join the markup.
 */
#include "study_reliability.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "html_text.h"
#include "record/scale_labels.h"
#include "report_words.h"

namespace {

// wordsFor fills this by position, so the order of the fields is part of the contract: two strings
// swapped here or in either list still compile and put the wrong word on the page.
struct ReliabilityWords {
  std::string heading, note, itemFile, digest, runs, scale, items, alpha, interval, weakHeading,
      item, correlation, noWeakItems, noRuns;
  bool decimalComma = false;  // the page's, as reportWords has it
};

// Any language but English gets the Czech words. Both lists spell out the limit 0.2 in the heading
// and in the "no item" sentence, so a change of weakItemCorrelation has to be made in these texts
// too.
ReliabilityWords wordsFor(ReportLanguage language) {
  if (language == ReportLanguage::english) {
    return {"Reliability of the scales",
            "Cronbach's alpha of each scale's item scores, with Feldt's 95 % interval, from the "
            "complete runs; runs of different item files are never pooled.",
            "Item file",
            "digest",
            "runs",
            "Scale",
            "Items",
            "Alpha",
            "95 % interval",
            "Items whose corrected item-scale correlation is below 0.2",
            "Item",
            "Corrected correlation",
            "No item has a corrected correlation below 0.2.",
            "No complete run whose every item's score is known.",
            reportWords(language).decimalComma};
  }
  return {"Reliabilita škál",
          "Cronbachova alfa skórů položek každé škály s Feldtovým 95% intervalem, z dokončených "
          "běhů; běhy různých souborů položek se nikdy nesčítají.",
          "Soubor položek",
          "otisk",
          "běhů",
          "Škála",
          "Položek",
          "Alfa",
          "95% interval",
          "Položky s opravenou korelací se škálou pod 0,2",
          "Položka",
          "Opravená korelace",
          "Žádná položka nemá opravenou korelaci pod 0,2.",
          "Žádný dokončený běh se známým skórem každé položky.",
          reportWords(language).decimalComma};
}

// A statistic with two decimals, with the page's decimal mark; a dash where it cannot be told.
std::string figureText(const std::optional<double>& value, const ReliabilityWords& words) {
  // A NaN or an infinity is a value the optional does hold, so it is tested apart from absence;
  // both end as the dash.
  if (!value || !std::isfinite(*value)) return "–";
  std::string figure = decimalText(*value, words.decimalComma, 2);
  // The ASCII hyphen gives way to the true minus sign, so that -0.1 shows as −0.10 and a negative
  // bound stands apart from the dash between the two bounds of an interval.
  if (figure.starts_with('-')) figure.replace(0, 1, "−");
  return figure;
}

// A statistic in full, for the data attributes that scripts read.
std::string exactText(const std::optional<double>& value) {
  if (!value) return "";
  char text[32];
  // Seventeen significant digits bring a double back unchanged when it is read again. The longest
  // such text, with sign, point and exponent, has 24 characters, which leaves room in the 32.
  std::snprintf(text, sizeof text, "%.17g", *value);
  return text;
}

std::string scaleTable(const ItemFileStatistics& file, const ReliabilityWords& words) {
  std::string table = "<table class=\"reliability\">\n<thead><tr><th>" + escapedHtml(words.scale) +
                      "</th><th>" + escapedHtml(words.items) + "</th><th>" +
                      escapedHtml(words.alpha) + "</th><th>" + escapedHtml(words.interval) +
                      "</th></tr></thead>\n<tbody>\n";
  for (const ScaleStatistics& scale : file.scales) {
    table += "<tr data-scale=\"" + escapedHtml(scaleLabel(scale.scale)) + "\" data-alpha=\"" +
             exactText(scale.alpha) + "\"><td class=\"text\">" +
             escapedHtml(scaleLabel(scale.scale)) + "</td><td>" + std::to_string(scale.items) +
             "</td><td>" + figureText(scale.alpha, words) + "</td><td>";
    // The lower bound decides for the pair: without it the cell holds a single dash rather than a
    // dash on each side of the separator.
    if (scale.alphaLower) {
      table += figureText(scale.alphaLower, words) + " – " + figureText(scale.alphaUpper, words);
    } else {
      table += "–";
    }
    table += "</td></tr>\n";
  }
  return table + "</tbody>\n</table>\n";
}

std::string weakItems(const ItemFileStatistics& file, const ReliabilityWords& words) {
  std::vector<const ItemStatistics*> weak;
  for (const ItemStatistics& item : file.itemRows) {
    // The unrounded value is compared, and strictly: 0.2 itself is not weak. An item without a
    // correlation is passed over, not counted as weak.
    if (item.correctedCorrelation && *item.correctedCorrelation < weakItemCorrelation) {
      weak.push_back(&item);
    }
  }
  std::string text = "<h3>" + escapedHtml(words.weakHeading) + "</h3>\n";
  if (weak.empty())
    return text + "<p class=\"no-weak-items\">" + escapedHtml(words.noWeakItems) + "</p>\n";
  text += "<table class=\"weak-items\">\n<thead><tr><th>" + escapedHtml(words.item) + "</th><th>" +
          escapedHtml(words.scale) + "</th><th>" + escapedHtml(words.correlation) +
          "</th></tr></thead>\n<tbody>\n";
  // The pointers lead into file.itemRows, which stays unchanged through the call, and keep the
  // order of the rows there.
  for (const ItemStatistics* item : weak) {
    text += "<tr data-item=\"" + std::to_string(item->item) + "\" data-scale=\"" +
            escapedHtml(scaleLabel(item->scale)) + "\"><td>" + std::to_string(item->item) +
            "</td><td class=\"text\">" + escapedHtml(scaleLabel(item->scale)) + "</td><td>" +
            figureText(item->correctedCorrelation, words) + "</td></tr>\n";
  }
  return text + "</tbody>\n</table>\n";
}

}  // namespace

std::string reliabilitySection(const ItemAnalysis& analysis, const PageOptions& options) {
  const ReliabilityWords words = wordsFor(options.language);
  std::string section = "<section class=\"reliability\">\n<h2>" + escapedHtml(words.heading) +
                        "</h2>\n<p class=\"legend\">" + escapedHtml(words.note) + "</p>\n";
  const std::vector<ItemFileStatistics> files = itemStatisticsOf(analysis);
  // With no item file the loop below does nothing, so this sentence is all that follows the
  // heading and the note.
  if (files.empty()) section += "<p>" + escapedHtml(words.noRuns) + "</p>\n";
  for (const ItemFileStatistics& file : files) {
    // The item file's name tells nothing of a respondent: it is shown under pseudonyms too.
    section += "<h3 class=\"item-file\">" + escapedHtml(words.itemFile) + " " +
               escapedHtml(file.itemFile) + " <small>(" + escapedHtml(words.digest) + " " +
               escapedHtml(file.digest.substr(0, 12)) + ", " + std::to_string(file.runs) + " " +
               escapedHtml(words.runs) + ")</small></h3>\n";
    section += scaleTable(file, words) + weakItems(file, words);
  }
  return section + "</section>\n";
}
