// Console text for the standard output stream, gathered and delivered in one write: before
// every key or line is read, before the controlling terminal is written to (a screen clear),
// before the busy pause, at every end of the run (the door delivers it), and when the next
// text would not fit.
//
//   gatherOutput(utf8Line, where);   // kept until it must be seen
//   deliverOutput(where);            // one write; a failure ends the run with its code
//
// A screen can be made ready before it is due, while the run waits for a key, so that little
// is left to do between the key and the screen:
//
//   holdOutput();  /* write the next screen */  stopHolding();
//   ... the key ...
//   gatherHeld();  // the held text joins the gathered text, in one copy
#pragma once

#include <string_view>

#include "platform/where.h"

// Registers the delivery with endRun, so that no end of the run loses gathered text.
void startGatheredOutput();

// Adds at most 1 KiB of bytes for the standard output stream; delivers what is gathered first
// when they would not fit beside it.
void gatherOutput(std::string_view bytes, Where where);

// Writes everything gathered to the standard output stream. A failed write ends the run
// with the code of its error (101 for a full disk or a short write, 6 for a closed stream).
void deliverOutput(Where where = Where::current());

// The most text a hold keeps: more than any one screen of a run, transcoded.
inline constexpr int heldCapacity = 4096;

// What is gathered from holdOutput to stopHolding is held apart, neither gathered nor ever
// delivered, until gatherHeld. A run that ends before then never shows it.
void holdOutput();
void stopHolding();
// Adds the held text to the gathered text and empties the hold.
void gatherHeld(Where where = Where::current());
