// Registration of the respondent: names, gender, the reserved answer-file name, age,
// biology question and date.
#pragma once

#include <string_view>
#include <vector>

#include "record/run_record.h"

// Asks one question: the question, an empty line end, the answer marker, then a typed reply
// of at most `maximum` characters.
Text255 askReply(std::string_view question, std::string_view marker, int maximum);

void registerRespondent(RunRecord& record);

// The replies that registration took, as the journal of a run holds them: for the gender, age
// and biologist questions the reply that was taken, and every reply to the disambiguation
// question in order.
struct RegistrationReplies {
  Text30 surname;
  Text30 firstName;
  Text15 gender;
  std::vector<Text30> disambiguation;
  Text15 age;
  Text15 biologist;
  Text30 date;
};

// Gives the record what registration with these replies gives it, the reserved answer-file
// name included, without asking or creating anything. False when a reply that was taken could
// not have been (a gender other than 1 or 2, an age that is no number).
bool restoreRegistration(RunRecord& record, const RegistrationReplies& replies);
