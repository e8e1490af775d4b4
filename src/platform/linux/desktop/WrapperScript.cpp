/*
 * Reads a launcher script as text, without running it, and lists the absolute paths its `exec`
 * lines start. Each line is split into words; a lone assignment updates a table of variables, and
 * any other line is searched for an `exec`, whose program word is expanded from that table. A word
 * that can't be worked out is given up. The table is filled in line order, so an assignment counts
 * only for the lines below it, and branches are not told apart.
 */
#include "platform/linux/desktop/WrapperScript.h"

#include <QHash>
#include <array>

namespace lk {

namespace {

// Compared whole with the last part of a path; names that carry a version are matched by prefix in
// isSharedRuntime().
constexpr std::array<QStringView, 16> kRuntimes = {
    u"sh",   u"bash", u"dash", u"zsh", u"env",  u"flatpak", u"snap",     u"perl",
    u"ruby", u"node", u"java", u"gjs", u"wine", u"mono",    u"electron", u"nodejs",
};

// Words of a shell line with quotes removed; nullopt for a word holding a command
// substitution, whose value only the shell knows. Comments end the line.
struct Word {
    QString text;
    bool known = true;
};

// One pass with two states: `quote` is the open quote, null outside quotes, and `inWord` tells an
// empty word (`""`) from no word. `exec "$DIR/my app" &` gives `exec`, `$DIR/my app` and `&`.
QList<Word> splitWords(const QString& line) {
    QList<Word> out;
    Word current;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quote.isNull() && (c == u' ' || c == u'\t')) {
            if (inWord) {
                out.append(current);
                current = {};
                inWord = false;
            }
            continue;
        }
        // Only at the start of a word: `a#b` stays one word.
        if (quote.isNull() && c == u'#' && !inWord) {
            break;
        }
        if (quote.isNull() && (c == u';' || c == u'&' || c == u'|')) {
            if (inWord) {
                out.append(current);
                current = {};
                inWord = false;
            }
            // An operator ends the word before it even without a space and is a word itself, so
            // `/x&&exec` gives `/x`, `&`, `&`, `exec`. targets() needs this to see what stands
            // before an `exec`.
            out.append(Word{QString(c), true});
            continue;
        }
        inWord = true;
        if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (quote.isNull() && (c == u'"' || c == u'\'')) {
            quote = c;
        } else if (c == u'`' || (c == u'$' && i + 1 < line.size() && line[i + 1] == u'(')) {
            current.known = false;
            current.text.append(c);
        } else if (c == u'\\' && quote != u'\'' && i + 1 < line.size()) {
            current.text.append(line[++i]);
        } else {
            current.text.append(c);
        }
    }
    if (inWord) {
        out.append(current);
    }
    return out;
}

// ASCII only, with no leading digit: `APP_2` is a name, `2APP` is not, nor is the `1` of `$1`.
bool isName(QStringView name) {
    if (name.isEmpty() || name[0].isDigit()) {
        return false;
    }
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 0x7f) {
            return false;
        }
    }
    return true;
}

// $NAME and ${NAME} from the assignments seen so far; nullopt when one is not known.
std::optional<QString> expand(const Word& word, const QHash<QString, QString>& vars) {
    if (!word.known) {
        return std::nullopt;
    }
    const QString& text = word.text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'$') {
            out.append(text[i]);
            continue;
        }
        qsizetype start = i + 1;
        qsizetype end = start;
        const bool braced = start < text.size() && text[start] == u'{';
        if (braced) {
            end = text.indexOf(u'}', start);
            if (end < 0) {
                return std::nullopt;
            }
            ++start;
        } else {
            // Takes the longest run, as the shell does: `$APP_x` asks for `APP_x`, not `APP`.
            while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == u'_')) {
                ++end;
            }
        }
        const QString name = text.mid(start, end - start);
        const auto it = vars.find(name);
        // Also ends here for a lone `$`, `$@` and forms such as `${DIR:-/opt}`, whose text between
        // the braces is no plain name.
        if (!isName(name) || it == vars.end()) {
            return std::nullopt;
        }
        out.append(it.value());
        // The loop's own step then lands just after the reference: `end` is on the brace in
        // `${A}`, but already past the name in `$A`.
        i = braced ? end : end - 1;
    }
    return out;
}

// `A=` passes, with an empty value; `=x` and `--opt=x` do not.
bool isAssignment(const QString& text) {
    const qsizetype eq = text.indexOf(u'=');
    return eq > 0 && isName(QStringView(text).left(eq));
}

}  // namespace

bool WrapperScript::isSharedRuntime(const QString& program) {
    const QString name = program.section(u'/', -1);
    if (name.startsWith(u"python") || name.startsWith(u"electron")) {
        return true;
    }
    return std::find(kRuntimes.begin(), kRuntimes.end(), QStringView(name)) != kRuntimes.end();
}

QStringList WrapperScript::targets(const QByteArray& script, const Resolver& resolve) {
    if (!script.startsWith("#!")) {
        return {};
    }
    QHash<QString, QString> vars;
    QStringList out;
    auto add = [&out](const QString& path) {
        if (path.startsWith(u'/') && !out.contains(path)) {
            out.append(path);
        }
    };
    const QStringList lines = QString::fromUtf8(script).split(u'\n');
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QList<Word> words = splitWords(lines[n]);
        qsizetype i = 0;
        // `NAME=value` or `export NAME=value` alone on its line: remember it.
        if (!words.isEmpty() && words[0].text == u"export") {
            i = 1;
        }
        // The size test also keeps an empty line, or `export` alone, from being indexed. `LANG=C
        // exec app` has more words and goes on to the search below.
        if (words.size() == i + 1 && isAssignment(words[i].text)) {
            const qsizetype eq = words[i].text.indexOf(u'=');
            const QString name = words[i].text.left(eq);
            Word value{words[i].text.mid(eq + 1), words[i].known};
            if (const auto expanded = expand(value, vars)) {
                vars.insert(name, *expanded);
            } else {
                // An older value must not survive: after `DIR=/a` and then `DIR=$HOME/b` with
                // `HOME` not assigned here, `$DIR` is unknown, not `/a`.
                vars.remove(name);
            }
            continue;
        }
        for (i = 0; i < words.size(); ++i) {
            if (words[i].text != u"exec" ||
                (i > 0 && words[i - 1].text != u";" && words[i - 1].text != u"&" &&
                 words[i - 1].text != u"|" && words[i - 1].text != u"then" &&
                 words[i - 1].text != u"else" && words[i - 1].text != u"do")) {
                continue;
            }
            // Past `exec`'s own options and the environment it sets, also through `env`.
            qsizetype p = i + 1;
            while (p < words.size() &&
                   (words[p].text.startsWith(u'-') || isAssignment(words[p].text) ||
                    words[p].text == u"env" || words[p].text.endsWith(u"/env"))) {
                ++p;
            }
            if (p >= words.size()) {
                break;
            }
            auto program = expand(words[p], vars);
            // Without a resolver a bare name stays as it is: add() drops it, but a runtime's
            // argument is still read, so `exec electron /usr/lib/app/app.asar` gives just the app
            // path.
            if (program && !program->contains(u'/') && resolve) {
                program = resolve(*program);
            }
            if (!program) {
                break;
            }
            add(*program);
            if (isSharedRuntime(*program)) {
                for (qsizetype a = p + 1; a < words.size(); ++a) {
                    const auto arg = expand(words[a], vars);
                    if (arg && arg->startsWith(u'/')) {
                        add(*arg);
                        break;
                    }
                    // Options are passed over, and the first other argument decides: `python3 -u
                    // /opt/app/main.py` gives the script, while `flatpak run …` stops at `run`.
                    if (!arg || !arg->startsWith(u'-')) {
                        break;
                    }
                }
            }
            break;
        }
    }
    return out;
}

}  // namespace lk
