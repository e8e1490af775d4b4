#include "platform/linux/desktop/AppScope.h"

#include <QByteArray>
#include <QStringList>

namespace lk {

namespace {

// systemd escapes "-" (and other bytes) in unit name parts as "\xNN".
QString unescape(const QString& part) {
    QByteArray raw = part.toUtf8();
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int byte = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(raw[i]);
    }
    return QString::fromUtf8(out);
}

}  // namespace

// The path of the cgroup hierarchy systemd manages: v2's "0::" line, or v1's name=systemd on a
// hybrid system, where the unified line may say only "/".
QString AppScope::systemdPath(const QString& cgroupText) {
    QString unified;
    QString legacy;
    for (const QString& line : cgroupText.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"0::")) {
            unified = line.mid(3).trimmed();
            continue;
        }
        const qsizetype first = line.indexOf(u':');
        const qsizetype second = line.indexOf(u':', first + 1);
        if (first >= 0 && second > first &&
            line.mid(first + 1, second - first - 1) == u"name=systemd") {
            legacy = line.mid(second + 1).trimmed();
        }
    }
    if (!legacy.isEmpty() && (unified.isEmpty() || unified == u"/")) {
        return legacy;
    }
    return unified;
}

std::optional<AppScope> AppScope::fromUnitName(const QString& unit) {
    QString body;
    if (unit.endsWith(u".scope")) {
        body = unit.chopped(6);
        // The random part after the last "-" is required for a scope.
        const qsizetype dash = body.lastIndexOf(u'-');
        if (dash <= 0) {
            return std::nullopt;
        }
        body.truncate(dash);
    } else if (unit.endsWith(u".service")) {
        body = unit.chopped(8);
        const qsizetype at = body.indexOf(u'@');
        if (at >= 0) {
            body.truncate(at);
        }
    } else {
        return std::nullopt;
    }

    if (body.startsWith(u"snap.")) {
        // snap.NAME.APP: the snap's desktop ids are NAME_APP.
        const QStringList parts = body.mid(5).split(u'.');
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
            return std::nullopt;
        }
        return AppScope{{}, parts[0] + u'_' + parts[1], QStringLiteral("snap")};
    }
    if (!body.startsWith(u"app-")) {
        return std::nullopt;
    }
    const QStringList parts = body.mid(4).split(u'-');
    if (parts.contains(QString())) {
        return std::nullopt;
    }
    if (parts.size() == 1) {
        return AppScope{{}, unescape(parts[0]), std::nullopt};
    }
    // Unescaped dashes beyond the launcher's belong to the id.
    return AppScope{{}, unescape(parts.mid(1).join(u'-')), unescape(parts[0])};
}

std::optional<AppScope> AppScope::fromCgroup(const QString& cgroupText) {
    const QString path = systemdPath(cgroupText).trimmed();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // The innermost app unit: an app may start sub-units of its own below it.
    const QStringList parts = path.split(u'/');
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        if (auto scope = fromUnitName(parts[i])) {
            scope->unitPath = parts.mid(0, i + 1).join(u'/');
            return scope;
        }
    }
    return std::nullopt;
}

}  // namespace lk
