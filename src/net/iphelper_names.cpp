/*
 * Turns numeric codes of the route, neighbour and adapter tables into the names printed in the
 * text lines. Each kind of code has a constant array in which a name's position is its code, and
 * the four public functions pass their array to nameAt, which checks the range. Position 0 of each
 * array is blank, so a code of 0 and a code past the end both print as an empty column. Nothing
 * here changes at run time, so the functions can be called in any order. Inserting or moving a
 * name renames the codes after it.
 */
#include <array>

#include "net/iphelper.h"

namespace vemo {

namespace {

// N is deduced from the array passed in, so each table brings its own bound and a longer table
// needs no change here. The index is unsigned: a negative number converted to quint32 becomes very
// large and fails the same single check, so no lower bound is needed.
template <std::size_t N>
QString nameAt(const std::array<const char*, N>& table, quint32 index) {
    // The check comes before the read, since operator[] of std::array does not check. With five
    // entries, index 4 gives the last name and index 5 an empty string. The returned string owns
    // its own copy of the text, so callers need not care about the array. Latin-1 is enough
    // because the names are plain ASCII.
    return index < N ? QString::fromLatin1(table[index]) : QString();
}

// Indexes 0 to 4, so type 3 is "local" and type 4 "remote". The last index is also the cap in
// routeLine, which turns a larger type into 0 before it looks up the name. A name added at the end
// would therefore stay out of the route lines until that cap is raised as well. The lower case is
// part of the printed field, unlike the capitalised neighbour names.
constexpr std::array<const char*, 5> kForwardTypes = {"", "other", "invalid", "local", "remote"};

// Indexes 0 to 18: the first row of names holds 0 to 9 and the second 10 to 18, so code 10 is
// "ES_IS" and code 17 "STATIC". As with the route types, the last index matches a cap in
// routeLine, and the two must be changed together. The underscores keep each name free of spaces,
// so a reader that strips spaces from a field still gets the name as it is written here.
constexpr std::array<const char*, 19> kProtocols = {
    "",      "OTHER", "LOCAL", "NETMGMT", "ICMP", "EGP",   "GGP",       "HELO",   "RIP",    "IS_IS",
    "ES_IS", "CISCO", "BBN",   "OSPF",    "BGP",  "BOOTP", "AUTO_STAT", "STATIC", "NOT_DOD"};

// Code 3 is "Dynamic" and code 4 "Static". neighbourLine passes the row's type on without a cap of
// its own, so here the range check in nameAt is the only bound: type 5 prints as a blank field ten
// characters wide. A name added at the end would show up in the neighbour lines at once.
constexpr std::array<const char*, 5> kNeighbourTypes = {"", "Other", "Invalid", "Dynamic",
                                                        "Static"};

// IANA interface types 1 to 145 (index 0 unused).
constexpr std::array<const char*, 146> kInterfaceTypes = {"",
                                                          "Other",
                                                          "Regular1822",
                                                          "HDH1822",
                                                          "DDNX25",
                                                          "RFC877X25",
                                                          "Ethernet",
                                                          "ISO88023",
                                                          "TokenBus",
                                                          "TokenRing",
                                                          "ISO88026Man",
                                                          "StarLan",
                                                          "Proteon10",
                                                          "Proteon80",
                                                          "HyperChannel",
                                                          "FDDI",
                                                          "LAPB",
                                                          "SDLC",
                                                          "DS1",
                                                          "E1",
                                                          "BasicISDN",
                                                          "PrimaryISDN",
                                                          "PropP2PSerial",
                                                          "PPP",
                                                          "Loopback",
                                                          "EON",
                                                          "Ethernet3Mbit",
                                                          "NSIP",
                                                          "SLIP",
                                                          "Ultra",
                                                          "DS3",
                                                          "SIP",
                                                          "FrameRelay",
                                                          "RS232",
                                                          "Para",
                                                          "ARCNet",
                                                          "ARCNetPlus",
                                                          "ATM",
                                                          "MIOX25",
                                                          "SONET",
                                                          "X25PLE",
                                                          "ISO88022LLC",
                                                          "LocalTalk",
                                                          "SMDSDXI",
                                                          "FrameRelaySvc",
                                                          "V35",
                                                          "HSSI",
                                                          "HIPPI",
                                                          "Modem",
                                                          "AAL5",
                                                          "SONETPath",
                                                          "SONETVT",
                                                          "SMDSICIP",
                                                          "PropVirtual",
                                                          "PropMux",
                                                          "IEEE80212",
                                                          "FibreChannel",
                                                          "HIPPIIface",
                                                          "FrameRelayIC",
                                                          "AFLANE8023",
                                                          "AFLANE8025",
                                                          "CCTEmul",
                                                          "FastEther",
                                                          "ISDN",
                                                          "V11",
                                                          "V36",
                                                          "G703_64K",
                                                          "G703_2MB",
                                                          "QLLC",
                                                          "FastEtherFX",
                                                          "Channel",
                                                          "IEEE80211",
                                                          "IBM370ParChan",
                                                          "ESCON",
                                                          "DLSW",
                                                          "ISDNS",
                                                          "ISDNU",
                                                          "LAPD",
                                                          "IPSwitch",
                                                          "RSRB",
                                                          "ATMLogical",
                                                          "DS0",
                                                          "DS0Bundle",
                                                          "BSC",
                                                          "Async",
                                                          "CNR",
                                                          "ISO88025DTR",
                                                          "EPLRS",
                                                          "ARAP",
                                                          "PropCNLS",
                                                          "HostPAD",
                                                          "TermPAD",
                                                          "FrameRelayMPI",
                                                          "X213",
                                                          "ADSL",
                                                          "RADSL",
                                                          "SDSL",
                                                          "VDSL",
                                                          "ISO88025CRFP",
                                                          "Myrinet",
                                                          "VoiceEM",
                                                          "VoiceFXO",
                                                          "VoiceFXS",
                                                          "VoiceEncap",
                                                          "VoiceOverIP",
                                                          "ATMDXI",
                                                          "ATMFUNI",
                                                          "ATMIMA",
                                                          "PPPMultilink",
                                                          "IPOverCDLC",
                                                          "IPOverCLAW",
                                                          "StackToStack",
                                                          "VirtualIP",
                                                          "MPC",
                                                          "IPOverATM",
                                                          "ISO88025Fiber",
                                                          "TDLC",
                                                          "GigabitEther",
                                                          "HDLC",
                                                          "LAPF",
                                                          "V37",
                                                          "X25MLP",
                                                          "X25HuntGroup",
                                                          "TranspHDLC",
                                                          "Interleave",
                                                          "Fast",
                                                          "IP",
                                                          "DocsCableMAC",
                                                          "DocsCableDown",
                                                          "DocsCableUp",
                                                          "A12MppSwitch",
                                                          "Tunnel",
                                                          "Coffee",
                                                          "CES",
                                                          "ATMSubIface",
                                                          "L2VLAN",
                                                          "L3IPVLAN",
                                                          "L3IPXVLAN",
                                                          "DigitalPowerln",
                                                          "MediaMailOverIP",
                                                          "DTM",
                                                          "DCN",
                                                          "IPForward",
                                                          "MSDSL",
                                                          "IEEE1394",
                                                          "IF_GSN"};

}  // namespace

// Takes any value, though routeLine has already reduced its type to 0 to 4. For other callers the
// result for 5 and above is empty, the same text as for 0, so an empty name does not tell an
// unknown type from an unset one.
QString routeTypeName(quint32 type) {
    return nameAt(kForwardTypes, type);
}
// Gives "NETMGMT" for 3 and an empty string for 0 and for 19 upwards. The full name is returned
// whatever its length; padding to the column width is left to routeLine.
QString routeProtocolName(quint32 protocol) {
    return nameAt(kProtocols, protocol);
}
// The result goes into the last column of a neighbour line, where it is padded on the left:
// "Static" is printed after four spaces. A reader has to strip spaces before it compares the name.
QString neighbourTypeName(quint32 type) {
    return nameAt(kNeighbourTypes, type);
}
// Names run from type 1 to 145: 6 gives "Ethernet", 24 "Loopback" and 145 "IF_GSN", while 146 is
// already out of range and gives an empty string. The array's size is written out, so one name too
// many does not compile, but one too few does: the last element would then be a null pointer and
// every name after the gap would belong to the wrong type. Check both ends when editing the list.
QString interfaceTypeName(quint32 type) {
    // Type 0 is answered without the table and gives a null string, as an out-of-range type does.
    // Both are empty, so the adapter line shows six spaces in that column either way. Longer names
    // such as "Ethernet" overrun those six characters and are not cut.
    return type == 0 ? QString() : nameAt(kInterfaceTypes, type);
}

}  // namespace vemo
