#ifndef BATCH_REPORTSTYLE_H
#define BATCH_REPORTSTYLE_H

// How a run tells what became of each pair: in words on standard error (the
// alignment on standard output with --auto-only), or as one JSON object a
// pair, one a line, on standard output.
enum class ReportStyle { kText, kJson };

struct Reporting {
  ReportStyle style = ReportStyle::kText;
  // The terminal takes UTF-8; else the degree sign is written out.
  bool utf8 = true;
};

#endif
