#include "record/journal_reading.h"

#include <cstdlib>
#include <iterator>
#include <utility>

#include "record/journal_layout.h"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// 2026-12-23T09:15:02.431+01:00: digits where the form has them, the rest as written.
bool isJournalTime(std::string_view time) {
  constexpr std::string_view form = "0000-00-00T00:00:00.000+00:00";
  if (time.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool ok = form[i] == '0'   ? isDigit(time[i])
                    : form[i] == '+' ? time[i] == '+' || time[i] == '-'
                                     : time[i] == form[i];
    if (!ok) return false;
  }
  return true;
}

// Event names are lower-case words joined by "-".
bool isEventName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if ((c < 'a' || c > 'z') && c != '-') return false;
  }
  return true;
}

std::optional<std::int64_t> millisecondsOf(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::string> unescapeJournalField(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return std::string(field);
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    if (i + 1 == field.size()) return std::nullopt;
    const char byte = journalUnescapeOf(field[++i]);
    if (byte == 0) return std::nullopt;
    text += byte;
  }
  return text;
}

std::optional<JournalEntry> parseJournalLine(std::string_view line) {
  std::vector<std::string> parts;
  parts.reserve(12);
  for (;;) {
    const std::size_t tab = line.find(journalSeparator);
    std::optional<std::string> part = unescapeJournalField(line.substr(0, tab));
    if (!part) return std::nullopt;
    parts.push_back(std::move(*part));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  if (parts.size() < journalLeadingFields.size() || !isJournalTime(parts[0]) ||
      !isEventName(parts[2])) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> milliseconds = millisecondsOf(parts[1]);
  if (!milliseconds) return std::nullopt;
  JournalEntry entry;
  entry.time = std::move(parts[0]);
  entry.milliseconds = *milliseconds;
  entry.event = std::move(parts[2]);
  entry.fields.assign(std::make_move_iterator(parts.begin() + 3),
                      std::make_move_iterator(parts.end()));
  return entry;
}

JournalText readJournalText(std::string_view text) {
  JournalText journal;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find(journalLineEnd);
    if (end == std::string_view::npos) {
      journal.endsInCutLine = true;
      break;
    }
    ++number;
    std::optional<JournalEntry> entry = parseJournalLine(text.substr(0, end));
    if (!entry) {
      journal.badLine = number;
      break;
    }
    journal.entries.push_back(std::move(*entry));
    text.remove_prefix(end + 1);
  }
  return journal;
}

JournalSummary summarizeJournal(const JournalText& journal) {
  JournalSummary summary;
  if (journal.entries.empty()) return summary;
  const JournalEntry& first = journal.entries.front();
  summary.started =
      first.event == JournalEvent::start && first.fields.size() >= journalStartFields.size();
  summary.start = first.fields;
  summary.lastTime = journal.entries.back().time;
  for (const JournalEntry& entry : journal.entries) {
    const std::vector<std::string>& fields = entry.fields;
    summary.ending.clear();
    summary.endingDetail.clear();
    if (entry.event == JournalEvent::reply && fields.size() >= 2) {
      const std::string& question = fields[0];
      const std::string& reply = fields[1];
      if (question == JournalQuestion::surname) summary.surname = reply;
      if (question == JournalQuestion::firstName) summary.firstName = reply;
      if (question == JournalQuestion::gender) summary.gender = reply;
      if (question == JournalQuestion::disambiguation) summary.disambiguation.push_back(reply);
      if (question == JournalQuestion::age) summary.age = reply;
      if (question == JournalQuestion::biologist) summary.biologist = reply;
      if (question == JournalQuestion::date) {
        summary.date = reply;
        summary.registered = true;
      }
    } else if (entry.event == JournalEvent::file && fields.size() >= 3) {
      std::string& digest =
          fields[0] == JournalValue::itemsRole ? summary.itemsDigest : summary.instructionsDigest;
      if (digest.empty()) digest = fields[2];
    } else if (entry.event == JournalEvent::key && fields.size() >= journalKeyFields.size() &&
               fields[2] == JournalValue::accepted) {
      if (fields[0] != std::to_string(summary.answeredItems + 1)) {
        summary.answersInOrder = false;
        continue;
      }
      ++summary.answeredItems;
      summary.answers.push_back(std::atoi(fields[1].c_str()));
      summary.itemSeconds.push_back(std::atoi(fields[5].c_str()));
    } else if (entry.event == JournalEvent::resume) {
      ++summary.resumes;
    } else if (entry.event == JournalEvent::complete || entry.event == JournalEvent::failed ||
               entry.event == JournalEvent::brokenOff) {
      summary.ending = entry.event;
      if (!fields.empty()) summary.endingDetail = fields[0];
    }
  }
  return summary;
}

std::string standingOf(const JournalText& journal, const JournalSummary& summary, bool locked) {
  if (journal.badLine != 0) return "unreadable";
  if (locked) return "running";
  if (summary.ending == JournalEvent::failed) return "failed " + summary.endingDetail;
  if (summary.ending == JournalEvent::brokenOff) return std::string(JournalEvent::brokenOff);
  return "crashed";
}
