// SPDX-License-Identifier: BSD-3-Clause
// The one way a failed domain match becomes an error, for every module
// that matches a small variable list against a big one.
#ifndef POTABLE_DOMAIN_ERROR_H
#define POTABLE_DOMAIN_ERROR_H

#include "checks.h"
#include "tables/domain.h"

namespace potable {

// How a module names its lists and their members in messages.
struct DomainNames {
  const char *small;         // "the small record"
  const char *big_domain;    // "the big record's domain"
  const char *small_domain;  // "the small record's domain"
  const char *item, *items;  // "entry", "entries"
};

// hint, appended to a missing variable's message, names a likely cause.
[[noreturn]] inline void domain_error(const Gate &gate, const DomainMatch &m, const double *big,
                                      const double *small, const DomainNames &n, const char *hint = "") {
  if (m.status == DomainMatch::missing)
    gate.fail("notInDomain", "variable %s of %s (%s %zu) is not in %s%s", shown(small[m.first]).text, n.small,
              n.item, m.first + 1, n.big_domain, hint);
  const bool in_big = m.status == DomainMatch::repeated_big;
  gate.fail("repeatedId", "%s lists variable %s twice (%s %zu and %zu)", in_big ? n.big_domain : n.small_domain,
            shown((in_big ? big : small)[m.first]).text, n.items, m.first + 1, m.second + 1);
}

}  // namespace potable

#endif
