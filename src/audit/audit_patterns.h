#pragma once
// The five patterns the audit looks for in a page. Compiled once per process
// on first use and shared read-only by every audit on every thread. RE2 runs
// in linear time, which matters on pages we do not control.
#include <re2/re2.h>

namespace welm::audit_patterns {

// <meta name="viewport" …>
const RE2& viewport();
// "© 2019", "Copyright by 2018 – 2021", "&copy; 2020": group 1 is the year
// (the second one of a range).
const RE2& copyright();
// <meta name="generator" content="…">: group 1 is the content.
const RE2& generator();
// For-sale, parked and unfinished sites, English and German.
const RE2& parked();
// "WordPress 5.9": group 1 the major, group 2 the minor version.
const RE2& wordpress();

}  // namespace welm::audit_patterns
