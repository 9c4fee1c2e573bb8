/*
 * Matches file names against masks ignoring case. matchWildcards walks name and mask once, keeping
 * only the last "*" to retry from. MatchesWindowsMask handles a mask ending in ".*" or in "."
 * before falling back to the plain match.
 */
#include "platform/UWindowsMask.h"

namespace {
// Exact equality is checked first, then case folding.
bool sameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Wildcard match without backtracking blow-up: remembers the last "*" and the name position it took.
bool matchWildcards(const QString& name, const QString& mask) {
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || sameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            // On a mismatch after a "*", the star takes one more name character and matching
            // resumes just past it. For "*.gpx" against "a.b.gpx", the star first stops at the
            // first ".", fails at "b", and then retries from the second ".".
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}
} // namespace

bool MatchesWindowsMask(const QString& name, const QString& mask) {
    // For example, "*.*" against "README" is tried as "*", which matches. Otherwise the full mask
    // is tried below.
    if (mask.endsWith(".*") && matchWildcards(name, mask.chopped(2)))
        return true;
    // "Cat." matches "Cat" but not "Cat.xml". The size test keeps a lone "." from becoming an
    // empty mask.
    if (mask.size() > 1 && mask.endsWith('.'))
        return !name.contains('.') && matchWildcards(name, mask.chopped(1));
    return matchWildcards(name, mask);
}
