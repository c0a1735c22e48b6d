/*
 * Each QVariant becomes a JSON object with one member whose key is the type tag, and the decoder
 * picks its conversion by that key. The two functions mirror each other, so a type added to one
 * needs a matching branch in the other. Maps recurse, and every nested value carries a tag of its
 * own. Decoding reports trouble through the caller's error string, which must be empty on entry
 * because the map loop tests it and nothing here clears it.
 */
#include "support/bus_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

namespace vemo::test {

QJsonValue encodeBusArgument(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::QString:
            return QJsonObject{{"s", value.toString()}};
        case QMetaType::Bool:
            return QJsonObject{{"b", value.toBool()}};
        case QMetaType::Int:
            return QJsonObject{{"i", QString::number(value.toInt())}};
        case QMetaType::UInt:
            return QJsonObject{{"u", QString::number(value.toUInt())}};
        case QMetaType::LongLong:
            return QJsonObject{{"x", QString::number(value.toLongLong())}};
        case QMetaType::ULongLong:
            return QJsonObject{{"t", QString::number(value.toULongLong())}};
        case QMetaType::Double:
            return QJsonObject{{"d", value.toDouble()}};
        case QMetaType::QStringList:
            return QJsonObject{{"as", QJsonArray::fromStringList(value.toStringList())}};
        case QMetaType::QVariantMap: {
            QJsonObject entries;
            const QVariantMap map = value.toMap();
            // A map holding n = 5 becomes {"a{sv}": {"n": {"i": "5"}}}.
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                entries.insert(it.key(), encodeBusArgument(it.value()));
            return QJsonObject{{"a{sv}", entries}};
        }
        // An invalid QVariant ends up here too, so encoding itself has no failure path.
        default:
            return QJsonObject{{"?", QString::fromLatin1(value.typeName())}};
    }
}

QVariant decodeBusArgument(const QJsonValue& value, QString* error) {
    // toObject() gives an empty object for anything that is not one, so a bare string or null
    // fails the size test just as {} does.
    const QJsonObject typed = value.toObject();
    if (typed.size() != 1) {
        *error = QStringLiteral("an argument is an object of one typed value");
        return {};
    }
    const QString type = typed.constBegin().key();
    const QJsonValue content = typed.constBegin().value();
    bool ok = true;
    QVariant decoded;
    if (type == QLatin1String("s"))
        decoded = content.toString();
    else if (type == QLatin1String("b"))
        decoded = content.toBool();
    else if (type == QLatin1String("i"))
        decoded = QVariant::fromValue(content.toString().toInt(&ok));
    else if (type == QLatin1String("u"))
        decoded = QVariant::fromValue(content.toString().toUInt(&ok));
    else if (type == QLatin1String("x"))
        decoded = QVariant::fromValue(content.toString().toLongLong(&ok));
    else if (type == QLatin1String("t"))
        decoded = QVariant::fromValue(content.toString().toULongLong(&ok));
    else if (type == QLatin1String("d"))
        decoded = content.toDouble();
    else if (type == QLatin1String("as")) {
        QStringList texts;
        for (const QJsonValue& text : content.toArray()) texts << text.toString();
        decoded = texts;
    } else if (type == QLatin1String("a{sv}")) {
        QVariantMap map;
        const QJsonObject entries = content.toObject();
        // Nested calls share the error string, so the loop stops at the first bad entry and its
        // message is kept.
        for (auto it = entries.constBegin(); it != entries.constEnd() && error->isEmpty(); ++it)
            map.insert(it.key(), decodeBusArgument(it.value(), error));
        decoded = map;
    } else {
        *error = QStringLiteral("unknown argument type %1").arg(type);
    }
    // Only the integer branches can clear ok. {"i": "12x"} fails here, and so does {"i": 12},
    // because toString() on a JSON number yields an empty string.
    if (!ok) *error = QStringLiteral("%1 is no number of type %2").arg(content.toString(), type);
    return decoded;
}

}  // namespace vemo::test
