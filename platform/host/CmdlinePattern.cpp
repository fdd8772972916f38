/*
 * Turns a regular expression into an English phrase and a sample text by recursive descent,
 * without ever compiling or matching it. alternatives() splits on '|', sequence() joins what
 * atom() reads, and a group sends atom() back into alternatives(). They share one read position
 * and the ok flag, and each hands its result up as a Piece. The flags in a Piece let an outer
 * level choose wording and samples for what an inner level read.
 */
#include "CmdlinePattern.h"

#include <string.h>

#include <vector>

namespace tolvek {
namespace sim {

namespace {

// One piece of a pattern, described as it is read.
struct Piece {
    std::string words;
    std::string example;
    bool classRun = false;  // a bracket class (its example is chosen by what follows it)
    char literal = '\0';    // a single literal character, else 0
};

// A recursive reader of the supported subset; `ok` turns false at anything else.
class Reader {
  public:
    explicit Reader(const char* p) : mP(p) {}

    // alternatives := sequence ("|" sequence)*
    Piece alternatives() {
        std::vector<Piece> branches{sequence()};
        while (*mP == '|') {
            ++mP;
            branches.push_back(sequence());
        }
        if (branches.size() == 1) {
            return branches[0];
        }
        Piece out;
        out.words = "either ";
        for (size_t i = 0; i < branches.size(); ++i) {
            // Parentheses keep the "or" from seeming to split a longer branch: "a|b[0-9]" gives
            // "either 'a' or ('b', then a digit)".
            const bool several = branches[i].words.find(", then ") != std::string::npos;
            out.words += (i == 0 ? "" : " or ") +
                         (several ? "(" + branches[i].words + ")" : branches[i].words);
        }
        // One matching text is enough, so the first branch supplies it.
        out.example = branches[0].example;
        return out;
    }

    // Never set back to true, so a failure deep in a group ends the loops of every level above it.
    bool ok = true;
    bool atEnd() const { return *mP == '\0'; }

  private:
    // sequence := (atom quantifier?)*
    Piece sequence() {
        std::vector<Piece> parts;
        // '|' and ')' are left unread for the caller to judge. atom() consumes at least one
        // character, so each pass moves forward.
        while (ok && *mP != '\0' && *mP != '|' && *mP != ')') {
            Piece part = atom();
            if (*mP == '+' || *mP == '*' || *mP == '?') {
                quantify(&part, *mP++);
            } else if (part.classRun) {
                part.words = part.words == "digit" ? "a digit" : "one of " + part.words;
            }
            if (part.words.empty()) {
                continue;
            }
            // A run of plain characters reads as one quoted word.
            if (part.literal != '\0' && !parts.empty() && parts.back().literal != '\0') {
                // The merged piece keeps the literal of its first character, and that is what the
                // neighbour tests below compare. The words are rebuilt from the example, so "ab"
                // reads 'ab' rather than two quoted letters.
                Piece& last = parts.back();
                last.example += part.example;
                last.words = "'" + last.example + "'";
                continue;
            }
            parts.push_back(part);
        }
        Piece out;
        for (size_t i = 0; i < parts.size(); ++i) {
            // This needs a second pass because the choice depends on the following piece too.
            // "[a-z]+/[a-z]+\.[a-z]+" gets the example "dir/name.ext": the first class precedes
            // '/', the last follows '.', and the middle one keeps the "name" set by quantify().
            if (parts[i].classRun) {
                // A name's example word tells what it stands for.
                const bool beforeSlash = i + 1 < parts.size() && parts[i + 1].literal == '/';
                const bool afterDot = i > 0 && parts[i - 1].literal == '.';
                parts[i].example = afterDot ? "ext" : beforeSlash ? "dir" : parts[i].example;
            }
            out.words += (i == 0 ? "" : ", then ") + parts[i].words;
            out.example += parts[i].example;
        }
        // A group holding one piece stays as plain as that piece, so "(ab)+" reads "one or more
        // 'ab'" without parentheses.
        if (parts.size() == 1) {
            out.classRun = parts[0].classRun;
            out.literal = parts[0].literal;
        }
        return out;
    }

    void quantify(Piece* part, char q) {
        // A piece with neither flag is a compound one and needs brackets: "(a|b)+" becomes "one or
        // more times (either 'a' or 'b')".
        const bool plain = part->classRun || part->literal != '\0';
        const std::string what = part->words == "digit" ? "digits"
                                 : plain                ? part->words
                                                        : "(" + part->words + ")";
        if (q == '+') {
            part->words = plain ? "one or more " + what : "one or more times " + what;
        } else if (q == '*') {
            part->words = "any number of " + what;
        } else {
            part->words = "optionally " + what;
            part->example.clear();
        }
        // These comparisons rely on the sample values bracket() assigns, "0" for digits and "a"
        // for lower-case letters; change them together.
        if (q == '+' && part->classRun && part->example == "0") {
            part->example = "1";
        } else if (q != '?' && part->classRun && part->example == "a") {
            part->example = "name";
        }
    }

    Piece atom() {
        Piece out;
        const char c = *mP++;
        if (c == '^' || c == '$') {
            // The empty words make sequence() drop this piece.
            return out;  // the whole argument is matched anyway
        }
        if (c == '(') {
            out = alternatives();
            if (*mP != ')') {
                ok = false;
                return out;
            }
            ++mP;
            return out;
        }
        if (c == '[') {
            return bracket();
        }
        if (c == '\\') {
            // Checked before advancing, so a trailing backslash cannot move the position past the
            // terminator.
            if (*mP == '\0') {
                ok = false;
                return out;
            }
            return literal(*mP++);
        }
        // Besides '.' and repeat counts in braces, this refuses a quantifier with nothing before
        // it and a second one in a row, as in "a+?".
        if (strchr(".+*?{}|)", c) != nullptr) {
            ok = false;
            return out;
        }
        return literal(c);
    }

    static Piece literal(char c) {
        Piece out;
        out.words = std::string("'") + c + "'";
        out.example = std::string(1, c);
        out.literal = c;
        return out;
    }

    // "[...]": letters, digits and single characters; no negation, no classes by name.
    Piece bracket() {
        bool lower = false, upper = false, digits = false;
        std::string others;
        char first = '\0';
        if (*mP == '^') {
            ok = false;
        }
        while (ok && *mP != ']') {
            if (*mP == '\0' || *mP == '[') {
                ok = false;
                break;
            }
            const char lo = *mP++;
            char hi = lo;
            // A '-' directly before ']' is an ordinary character, so "[a-z_-]" holds the
            // lower-case range plus '_' and '-'.
            if (*mP == '-' && mP[1] != ']' && mP[1] != '\0') {
                hi = mP[1];
                mP += 2;
            }
            first = first == '\0' ? lo : first;
            if (lo == 'a' && hi == 'z') {
                lower = true;
            } else if (lo == 'A' && hi == 'Z') {
                upper = true;
            } else if (lo == '0' && hi == '9') {
                digits = true;
            } else if (lo == hi) {
                others += lo;
            } else {
                // Partial ranges such as "a-f" have no wording here and make the whole pattern
                // unsupported.
                ok = false;
            }
        }
        ++mP;
        std::vector<std::string> kinds;
        if (lower && upper) {
            kinds.push_back("letters");
        } else if (lower || upper) {
            kinds.push_back(lower ? "lower-case letters" : "capital letters");
        }
        if (digits) {
            // The singular is used when digits are the whole class. sequence() and quantify() look
            // for exactly "digit" to produce "a digit" or "digits".
            kinds.push_back(kinds.empty() && others.empty() ? "digit" : "digits");
        }
        for (char o : others) {
            // cppcheck-suppress useStlAlgorithm ; a plain loop reads better here
            kinds.push_back(std::string("'") + o + "'");
        }
        Piece out;
        out.classRun = true;
        // "[a-zA-Z0-9_]" yields "letters, digits or '_'".
        for (size_t i = 0; i < kinds.size(); ++i) {
            out.words += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + kinds[i];
        }
        out.example = lower ? "a" : upper ? "A" : digits ? "0" : std::string(1, first);
        return out;
    }

    // Borrowed, not copied: the pattern must be non-null, end in a zero byte and outlive the
    // Reader.
    const char* mP;
};

}  // namespace

bool describePattern(const char* pattern, std::string* words, std::string* example) {
    Reader reader(pattern);
    Piece whole = reader.alternatives();
    // A stray ')' stops the outermost sequence() without clearing ok, which is why atEnd() is
    // tested as well. A pattern of anchors alone, such as "^$", has no words and is refused too.
    // On false, neither output is touched.
    if (!reader.ok || !reader.atEnd() || whole.words.empty()) {
        return false;
    }
    *words = whole.words;
    *example = whole.example;
    return true;
}

}  // namespace sim
}  // namespace tolvek
