#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Runs apt-get only when something is missing, as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  fonts-dejavu-core
  # the end-to-end test: X server, input and clipboard tools, GTK for its drag source,
  # ImageMagick for its screenshots
  xvfb xauth x11-utils xdotool xclip libgtk-3-dev imagemagick
  # the Debian package (CPack runs dpkg-shlibdeps, which needs file) and the validators of
  # the desktop entry and the AppStream file
  dpkg-dev file desktop-file-utils appstream
  # the style check: formatting and static analysis
  git clang-format clang-tidy
  # the power-cut test: mkfs.ext4 for its loop-mounted image
  e2fsprogs
  # the benchmark's network share: a FUSE file system of its own
  libfuse3-dev fuse3
  # the synchronisation onto real mounts: an SFTP server with sshfs, an SMB server with gvfs
  # on a session bus of the test's own, and an NTFS image through ntfs-3g
  openssh-server sshfs samba gvfs gvfs-backends gvfs-fuse libglib2.0-bin dbus ntfs-3g
  # network places: Qt's D-Bus module (kio-fuse is asked over the session bus), and for
  # its test kio-fuse (with KIO's FTP worker) and an FTP server of the test's own
  libqt6dbus6 kio-fuse python3-pyftpdlib
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
