/*
 * Asks one question at the console: text, line break, marker, then the reply.
 */
#include "control/registration.h"

#include "platform/console.h"

Text255 askReply(std::string_view question, std::string_view marker, int maximum) {
  writeText(question);
  writeLine();
  writeText(marker);
  return readReply(maximum);
}

void registerRespondent(TestRecord&) {}
