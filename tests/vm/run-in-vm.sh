#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a shell snippet inside a small virtual machine whose Linux kernel (the distribution's
# own, with its floppy.ko) drives QEMU's emulated PC floppy controller, with image files
# of this machine as drives A: (/dev/fd0) and B: (/dev/fd1). Image files are changed in
# place, so the caller sees what was written.
#
# usage: run-in-vm.sh [options] COMMANDS
#   --fda IMG | --fdb IMG   the disk in drive A: / B: (a raw image file)
#   --fda-ro | --fdb-ro     that disk is write-protected
#   --fda-empty | --fdb-empty   the drive is there, with no disk in it
#   --fdb-lossy IMG         B: holds a disk that reads as IMG until a sector is written,
#                           and loses every write: written sectors read back as zeros
#                           (IMG itself is never changed)
#   --fda-type T | --fdb-type T   144 (default), 288, 120, or 720 (a 1.44 MB drive that
#                           the kernel is told is a 720 KB drive)
#   --usb IMG               a USB floppy drive (qemu-xhci, usb-storage) holding the disk
#                           IMG (a raw image file): /dev/sda in the machine
#   --usb-ro                its disk is write-protected
#   --usb-empty             the USB drive is there, with no disk in it
#   --trace EVENT=FILE      QEMU logs its trace event EVENT into FILE
#   --file PATH             copy this program (with the libraries it needs) in, same path
#   --module NAME           load this module of the kernel too (and the modules it needs),
#                           after floppy.ko: vfat, nls_cp437, ...
#   --share DIR             DIR is mounted read-write at /host
#   --floppy-timeout-setter PROGRAM   set-floppy-timeout (tests/vm/set_floppy_timeout.cpp):
#                           copied in and run before the commands, so that a host that
#                           stalls the machine does not make floppy commands time out
#   --timeout SEC           limit for the whole run (default 120), multiplied by
#                           QUORVANE_TIMEOUT_FACTOR (a whole number, default 1)
#   --cache DIR             where the unpacked kernel is kept between runs, shared by
#                           parallel runs (default $QUORVANE_VM_CACHE; without either
#                           the kernel is unpacked for this run alone)
# COMMANDS run under busybox sh as root in /tmp. Their standard output and error come
# back on standard output, in order; the exit status is theirs. 124: timed out,
# 125: the machine could not be set up or did not finish.
# The run's own files go into a new folder under $TMPDIR (the test launcher gives each
# test its own). A machine that ends before the commands start (a kernel that panics
# while booting on a starved host) is booted once more; one that ends later is not, as
# the commands may have changed the disks.
set -u -o pipefail

fail() { echo "run-in-vm: $*" >&2; exit 125; }
whole_number() { case "$1" in '' | *[!0-9]*) return 1 ;; esac; [ "$1" -gt 0 ]; }

declare -A image=() readonly_=() empty=() type=([0]=144 [1]=144)
lossy= share= timeout=120 cache=${QUORVANE_VM_CACHE:-}
files=() extra_modules=()
usb= usb_ro= usb_empty= traces=() timeout_setter=
while [ $# -gt 1 ]; do
  case "$1" in
    --fda|--fdb) unit=$([ "$1" = --fda ] && echo 0 || echo 1); image[$unit]=$2; shift 2 ;;
    --fda-ro) readonly_[0]=1; shift ;;
    --fdb-ro) readonly_[1]=1; shift ;;
    --fda-empty) empty[0]=1; shift ;;
    --fdb-empty) empty[1]=1; shift ;;
    --fdb-lossy) lossy=$2; shift 2 ;;
    --fda-type) type[0]=$2; shift 2 ;;
    --fdb-type) type[1]=$2; shift 2 ;;
    --usb) usb=$2; shift 2 ;;
    --usb-ro) usb_ro=1; shift ;;
    --usb-empty) usb_empty=1; shift ;;
    --trace) traces+=("$2"); shift 2 ;;
    --file) files+=("$2"); shift 2 ;;
    --module) extra_modules+=("$2"); shift 2 ;;
    --share) share=$2; shift 2 ;;
    --floppy-timeout-setter) timeout_setter=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    *) fail "unknown option $1" ;;
  esac
done
[ $# -eq 1 ] || fail "usage: run-in-vm.sh [options] COMMANDS"
commands=$1
factor=${QUORVANE_TIMEOUT_FACTOR:-1}
whole_number "$factor" || fail "QUORVANE_TIMEOUT_FACTOR must be a whole number above 0, not $factor"
whole_number "$timeout" || fail "--timeout must be a whole number of seconds above 0, not $timeout"
timeout=$((timeout * factor))

for tool in qemu-system-x86_64 cpio modinfo flock; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[ -x /bin/busybox ] || fail "/bin/busybox is missing (busybox-static)"
kernel=$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -1)
[ -n "$kernel" ] || fail "no kernel in /boot (linux-image-amd64)"
version=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$version" ] || fail "no modules for $version"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-vm.XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$work"' EXIT
[ -n "$cache" ] || cache=$work/cache
mkdir -p -m 700 "$cache" || fail "cannot make $cache"

# unpack_kernel TARGET: the ELF kernel inside the compressed one, written to TARGET.
unpack_kernel() {
  local target=$1 format at
  for format in '\xfd7zXZ\x00 xz -dc' '\x28\xb5\x2f\xfd zstd -dcq' '\x1f\x8b\x08 gzip -dc'; do
    set -- $format
    command -v "$2" >/dev/null || continue
    for at in $(LC_ALL=C grep -aboP "$1" "$kernel" | cut -d: -f1 | head -5); do
      tail -c +$((at + 1)) "$kernel" | "${@:2}" > "$target.new" 2>/dev/null
      if [ "$(head -c 4 "$target.new" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
        chmod a-w "$target.new" && mv -f "$target.new" "$target"
        return
      fi
    done
  done
  rm -f "$target.new"
}

# Under software emulation, unpacking the compressed kernel takes seconds on every boot;
# the unpacked ELF kernel boots directly (PVH entry). It is unpacked once per kernel file
# (its version, size and time name it), by the first run to take the cache's lock: the
# others wait for it, then only read. The file appears whole, by a rename, or not at all.
unpacked=$cache/vmlinux-$version-$(stat -c %s-%Y "$kernel")
if [ ! -s "$unpacked" ]; then
  exec 9>>"$cache/lock" || fail "cannot lock $cache"
  flock 9 || fail "cannot lock $cache"
  [ -s "$unpacked" ] || unpack_kernel "$unpacked"
  exec 9>&-
fi
boot=$kernel
[ -s "$unpacked" ] && boot=$unpacked

# The initial file system: busybox, the modules in load order, the program and its libraries.
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp,host,modules}
cp /bin/busybox "$root/bin/busybox"
modules=()
declare -A added=()
add_module() {
  local name=$1 dependency path
  [ -n "${added[$name]:-}" ] && return
  added[$name]=1
  for dependency in $(modinfo -k "$version" -F depends "$name" 2>/dev/null | tr , ' '); do
    add_module "$dependency"
  done
  path=$(modinfo -k "$version" -n "$name" 2>/dev/null) || return 0  # built in
  case "$path" in /*) ;; *) return 0 ;; esac
  case "$path" in
    *.xz) xz -dc "$path" > "$root/modules/$name.ko" ;;
    *.zst) zstd -dcq "$path" > "$root/modules/$name.ko" ;;
    *) cp "$path" "$root/modules/$name.ko" ;;
  esac || fail "cannot copy module $name"
  modules+=("$name")
}
add_module floppy
for m in "${extra_modules[@]}"; do
  modinfo -k "$version" -n "$m" >/dev/null 2>&1 || fail "no module $m for $version"
  add_module "$m"
done
[ -n "$share" ] && for m in virtio_pci 9pnet_virtio 9p; do add_module $m; done
[ -n "$usb$usb_empty" ] && for m in xhci_pci usb_storage sd_mod sg; do add_module $m; done

# The machine's clock is the host's, and the floppy driver gives a command three seconds:
# on a loaded host QEMU can be left without a processor for longer than that, after a
# command the emulated controller finished at once. The driver then calls the command
# failed. Its drives get a minute (times the factor) instead.
floppy_wait=
if [ -n "$timeout_setter" ]; then
  timeout_setter=$(realpath "$timeout_setter") || fail "no $timeout_setter"
  files+=("$timeout_setter")
  hz=$(sed -n 's/^CONFIG_HZ=\([0-9]*\)$/\1/p' "/boot/config-$version" 2>/dev/null)
  ticks=$((60 * factor * ${hz:-1000}))
  devices=
  for unit in 0 1; do
    if [ -n "${image[$unit]:-}${empty[$unit]:-}" ] || { [ "$unit" = 1 ] && [ -n "$lossy" ]; }; then
      devices="$devices /dev/fd$unit"
    fi
  done
  [ -n "$devices" ] && floppy_wait="$timeout_setter $ticks$devices >/dev/ttyS1 2>&1 ||
  echo 'run-in-vm: the floppy drives keep their time-out' >/dev/ttyS1"
fi

copy_in() {
  mkdir -p "$root$(dirname "$1")" && cp -L "$1" "$root$1" || fail "cannot copy $1"
}
for file in "${files[@]}"; do
  file=$(realpath "$file") || fail "no $file"
  copy_in "$file"
  for library in $(ldd "$file" 2>/dev/null | grep -o '/[^ ]*'); do
    [ -e "$root$library" ] || copy_in "$library"
  done
done

# The drives. QEMU has no 720 KB drive: the kernel is told (floppy=UNIT,3,cmos).
machine=(-M pc -m 256 -nodefaults -no-user-config -display none -vga none -no-reboot -accel tcg)
floppy_options=
for unit in 0 1; do
  drive_type=${type[$unit]}
  if [ "$drive_type" = 720 ]; then drive_type=144; floppy_options="$floppy_options $unit,3,cmos"; fi
  device="floppy,unit=$unit,drive=fd$unit,drive-type=$drive_type"
  if [ "$unit" = 1 ] && [ -n "$lossy" ]; then
    # A qcow2 overlay whose backing file is the image and whose data goes to a null
    # device: written clusters are recorded in the overlay, their bytes go nowhere, and
    # reading them gives zeros.
    command -v qemu-img >/dev/null || fail "qemu-img is missing (qemu-utils)"
    bytes=$(stat -c %s "$lossy") || fail "no image $lossy"
    qemu-img create -q -f qcow2 -o data_file="$work/lost.raw",data_file_raw=off \
      -b "$(realpath "$lossy")" -F raw "$work/lossy.qcow2" "$bytes" || fail "qemu-img failed"
    machine+=(-blockdev "driver=file,filename=$(realpath "$lossy"),node-name=backing-file,read-only=on"
              -blockdev "driver=raw,file=backing-file,node-name=backing,read-only=on"
              -blockdev "driver=null-co,node-name=nowhere,size=$bytes,read-zeroes=on"
              -blockdev "driver=file,filename=$work/lossy.qcow2,node-name=overlay-file"
              -blockdev "driver=qcow2,file=overlay-file,backing=backing,data-file=nowhere,node-name=fd1"
              -device "$device")
  elif [ -n "${empty[$unit]:-}" ]; then
    machine+=(-drive "if=none,id=fd$unit" -device "$device")
  elif [ -n "${image[$unit]:-}" ]; then
    file=$(realpath "${image[$unit]}") || fail "no image ${image[$unit]}"
    option="if=none,id=fd$unit,format=raw,file=$file"
    [ -n "${readonly_[$unit]:-}" ] && option="$option,readonly=on"
    machine+=(-drive "$option" -device "$device")
  fi
done

# The USB floppy drive: QEMU's USB mass-storage device on an xHCI controller. Its disk
# can be taken out (removable); an empty drive is a drive whose disk the monitor ejects
# before the machine starts, as QEMU attaches no such drive without one.
usb_wait= qemu_input=/dev/null
if [ -n "$usb$usb_empty" ]; then
  if [ -n "$usb_empty" ]; then
    file=$work/usb-empty.img
    truncate -s 1474560 "$file" || fail "no scratch disk"
    printf 'eject -f usbfd\n' > "$work/monitor.in"
    machine+=(-monitor stdio)
    qemu_input=$work/monitor.in
  else
    file=$(realpath "$usb") || fail "no image $usb"
  fi
  option="if=none,id=usbfd,format=raw,file=$file"
  [ -n "$usb_ro" ] && option="$option,readonly=on"
  machine+=(-device qemu-xhci,id=xhci -drive "$option"
            -device usb-storage,bus=xhci.0,drive=usbfd,removable=on)
  # The drive's device appears once the USB and SCSI layers have found it: a minute,
  # times the factor, as the guest's clock runs on while a loaded host starves it.
  usb_wait="i=0; while [ ! -b /dev/sda ] && [ \$i -lt $((600 * factor)) ]; do usleep 100000; i=\$((i+1)); done"'
[ -b /dev/sda ] || echo "run-in-vm: no USB drive"'
fi
for trace in "${traces[@]}"; do
  machine+=(-trace "enable=${trace%%=*}" -D "${trace#*=}")
done

quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
cat > "$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin HOME=/tmp TERM=dumb
mount -t proc proc /proc; mount -t sysfs sysfs /sys; mount -t devtmpfs devtmpfs /dev
for m in ${modules[*]}; do
  if [ \$m = floppy ]; then insmod /modules/floppy.ko floppy="$(echo $floppy_options)"
  elif [ \$m = usb_storage ]; then insmod /modules/\$m.ko delay_use=0
  else insmod /modules/\$m.ko; fi || echo "insmod \$m failed"
done
$usb_wait
stty -F /dev/ttyS1 raw -echo; stty -F /dev/ttyS2 raw -echo
$floppy_wait
[ -n "$share" ] && mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 host /host
cd /tmp
# The mark that the commands are starting: a machine that ends before it can be booted again.
echo started >/dev/ttyS2
# Through a pipe, so that the commands see no terminal, as under a script.
(sh -c $(quote "$commands") 2>&1 </dev/null; echo "status=\$?" >/dev/ttyS2) | cat >/dev/ttyS1
[ -n "$share" ] && umount /host
sync
poweroff -f
EOF
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet) > "$work/initrd" || fail "cpio failed"

# no_timer_check: on a starved host the emulated PC's timer ticks too seldom during the
# kernel's check of the IO-APIC timer, which then panics ("IO-APIC + timer doesn't work!").
machine+=(-serial "file:$work/console" -serial "file:$work/output" -serial "file:$work/status"
          -kernel "$boot" -initrd "$work/initrd"
          -append "console=ttyS0 rdinit=/init panic=-1 loglevel=4 8250.nr_uarts=3 no_timer_check")
[ -n "$share" ] && machine+=(-virtfs "local,path=$(realpath "$share"),mount_tag=host,security_model=none,id=host")

# boot SECONDS: runs the machine once, for at most that long; sets qemu_status.
boot() {
  rm -f "$work/console" "$work/output" "$work/status"
  timeout -k 5 "$1" qemu-system-x86_64 "${machine[@]}" <"$qemu_input" >"$work/qemu.log" 2>&1
  qemu_status=$?
}
commands_started() { grep -q '^started' "$work/status" 2>/dev/null; }
timed_out() { [ "$qemu_status" = 124 ] || [ "$qemu_status" = 137 ]; }
explain_end() {
  cat "$work/qemu.log" >&2
  tail -20 "$work/console" 2>/dev/null | tr -d '\r' >&2
}

deadline=$((SECONDS + timeout))
boot "$timeout"
# QEMU ends with 0 when the machine powers off or, after a panic, resets.
if [ "$qemu_status" = 0 ] && ! commands_started && [ "$SECONDS" -lt "$deadline" ]; then
  why=$(grep -a -m1 'Kernel panic' "$work/console" 2>/dev/null | tr -d '\r' | sed 's/^\[[^]]*\] *//')
  echo "run-in-vm: the machine ended before the commands started (${why:-no panic shown}); booting it once more" >&2
  explain_end
  boot $((deadline - SECONDS))
fi
cat "$work/output" 2>/dev/null
status=$(sed -n 's/^status=\([0-9]*\).*/\1/p' "$work/status" 2>/dev/null)
if timed_out; then
  commands_started || echo "run-in-vm: the commands had not started" >&2
  echo "run-in-vm: timed out after $timeout s" >&2
  exit 124
fi
if [ -z "$status" ]; then
  echo "run-in-vm: the machine ended without a status (QEMU $qemu_status)" >&2
  explain_end
  exit 125
fi
exit "$status"
