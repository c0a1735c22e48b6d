#!/bin/sh
# Runs an unpacked systemd-resolved in the mount namespace `ip netns exec` made for it, so that
# nothing of the host changes: /run and /etc/systemd are tmpfs of its own, /etc/resolv.conf an
# empty file (no servers of the host's), and it runs as nobody with only the capabilities its
# unit grants, as a daemon started unprivileged does not look for its own user. The bus comes
# from DBUS_SYSTEM_BUS_ADDRESS.
#   resolved_in_namespace.sh PROGRAM STATE_FOLDER
set -eu
program=$1
state=$2
mount -t tmpfs tmpfs /run
mkdir -p /run/systemd/resolve
chown nobody /run/systemd/resolve
mount -t tmpfs tmpfs /etc/systemd
# No servers but the links': no fallback servers, no multicast name resolution.
printf '[Resolve]\nFallbackDNS=\nLLMNR=no\nMulticastDNS=no\nDNSSEC=no\n' >/etc/systemd/resolved.conf
: >"$state/resolv.conf"
mount --bind "$state/resolv.conf" /etc/resolv.conf
exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    --inh-caps=+net_bind_service,+net_raw,+setpcap --ambient-caps=+net_bind_service,+net_raw,+setpcap "$program"
