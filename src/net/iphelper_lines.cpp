// Text lines of the four tables, in the formats the consumers split on "|".
#include "net/iphelper.h"

namespace vemo {

namespace {

// The bytes live only until the end of the full expression, so constData() of the result may be
// passed straight to asprintf but not kept in a variable. UTF-8 is what asprintf expects for %s.
QByteArray c(const QString& s) {
    return s.toUtf8();
}

const char* operStatusName(TIF_OPER_STATUS s) {
    switch (s) {
        case TIF_OPER_STATUS::IF_OPER_STATUS_NONE:
            return "IF_OPER_STATUS_NONE";
        case TIF_OPER_STATUS::IF_OPER_STATUS_UP:
            return "IF_OPER_STATUS_UP";
        case TIF_OPER_STATUS::IF_OPER_STATUS_DOWN:
            return "IF_OPER_STATUS_DOWN";
        case TIF_OPER_STATUS::IF_OPER_STATUS_TESTING:
            return "IF_OPER_STATUS_TESTING";
        case TIF_OPER_STATUS::IF_OPER_STATUS_UNKNOWN:
            return "IF_OPER_STATUS_UNKNOWN";
        case TIF_OPER_STATUS::IF_OPER_STATUS_DORMANT:
            return "IF_OPER_STATUS_DORMANT";
        case TIF_OPER_STATUS::IF_OPER_STATUS_NOT_PRESENT:
            return "IF_OPER_STATUS_NOT_PRESENT";
        case TIF_OPER_STATUS::IF_OPER_STATUS_LOWER_LAYER_DOWN:
            return "IF_OPER_STATUS_LOWER_LAYER_DOWN";
    }
    // Reached only for a value outside the enumeration; the status column is then blank.
    return "";
}

QString first(const QStringList& list) {
    return list.isEmpty() ? QString() : list.first();
}

}  // namespace

QString routeLine(const ForwardRow& row) {
    // The caps are the last indexes of the name tables, so a larger code prints as a blank column,
    // just as 0 does.
    quint32 type = row.type > 4 ? 0 : row.type;
    quint32 proto = row.proto > 18 ? 0 : row.proto;
    // Widths are minimums: metric 5 prints as "05" and 1024 in full, and the nine letters of
    // AUTO_STAT overrun their seven columns. Fields must therefore be found by "|", not by
    // position.
    return QString::asprintf("%15s|%15s|%15s|%8.8X|%7s|   %5.5u|    %7s|        %2.2u",
                             c(ipv4Text(row.dest)).constData(), c(ipv4Text(row.mask)).constData(),
                             c(ipv4Text(row.nextHop)).constData(), row.interfaceIndex,
                             c(routeTypeName(type)).constData(), row.nextHopAs,
                             c(routeProtocolName(proto)).constData(), row.metric[0]);
}

QString addressLine(const platform::AddrRow& row) {
    return QString::asprintf("%8.8X|%15s|%15s|%15s|%8.8u", row.interfaceIndex,
                             c(ipv4Text(row.addr)).constData(), c(ipv4Text(row.mask)).constData(),
                             c(ipv4Text(row.bcast)).constData(), row.reassemblySize);
}

QString neighbourLine(const platform::NeighRow& row) {
    // The interface index is padded with spaces here, not with zeros as in the route and address
    // lines: 2 gives "       2" instead of "00000002". A six-byte hardware address takes 17
    // characters and so overruns its column.
    return QString::asprintf(
        "%8X | %12s | %16s| %10s", row.interfaceIndex,
        c(macAddressText(row.phys.data(), static_cast<int>(row.physicalLength))).constData(),
        c(ipv4Text(row.addr)).constData(), c(neighbourTypeName(row.type)).constData());
}

void appendAdapterLines(const AdapterInfo& a, QStringList& list) {
    // Joined rather than formatted, so names of any length go in unchanged.
    list << a.AdapterName + QLatin1Char('|') + a.Description + QLatin1Char('|') + a.FriendlyName;
    list << QString::asprintf(
        "%8.8X|%-6s|%16s|%2d|%16s|%16s|%16s|%16s|%-30s", a.Index,
        c(interfaceTypeName(a.aType)).constData(), c(a.MacAddress).constData(),
        static_cast<int>(a.DHCPEnabled), c(first(a.GatewayList)).constData(),
        c(first(a.DHCPServer)).constData(),
        // Linux has no WINS servers: the column stays, blank.
        "", c(first(a.DNSServerList)).constData(), operStatusName(a.OperStatus));
    // An adapter without addresses gets three lines instead of four, so the position of a line
    // within the list does not tell which one it is.
    if (a.IPAddressTot != 0) {
        QString line = QString::number(a.IPAddressTot) + QStringLiteral(" IP Addresse(s): ");
        // value(i) gives an empty string past the end of a list, so a total above the list's size
        // yields "/" and no invalid access. Each pair is followed by " | ", which leaves a blank
        // last field after a split.
        for (int i = 0; i < a.IPAddressTot; ++i)
            line += a.IPAddressList.value(i) + QLatin1Char('/') + a.IPMaskList.value(i) +
                    QStringLiteral(" | ");
        list << line;
    }
    // The line of two spaces closes the adapter's block and is added with or without addresses.
    list << QStringLiteral("  ");
}

}  // namespace vemo
