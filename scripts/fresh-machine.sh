#!/usr/bin/env bash
# Proves the README's commands on a clean machine: a new minimal Debian 12
# root (debootstrap --variant=minbase bookworm), a copy of the committed tree
# in it (git archive HEAD: nothing uncommitted, nothing built), and the given
# commands run there as root, one after the other, until one fails. Every
# package the project needs must come from its own scripts: nothing of this
# machine's installation is visible inside.
#
#   scripts/fresh-machine.sh                       # scripts/run.sh, then scripts/test.sh
#   scripts/fresh-machine.sh scripts/test.sh       # the commands given
#   scripts/fresh-machine.sh --build-chroot ...    # a root that is not its own mount
#                                                  # point, as in a package build chroot
#
# The minimal root is made once and kept, with every .deb the runs have
# downloaded, under VERDLES_FRESH_DIR (default /var/tmp/verdles-fresh-machine);
# each run starts from a new copy of it, so a repeated run installs every
# package again but need not download it again. --new-base makes the root
# anew. VERDLES_FRESH_KEEP=1 keeps the run's root for a look afterwards, until
# the next run.
# VERDLES_JOBS is passed on to the commands. Needs root (debootstrap, chroot,
# mount) and the package mirror of this machine's apt sources.
set -euo pipefail

say() { echo "fresh-machine: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

build_chroot=0
new_base=0
while (($#)); do
  case $1 in
    --build-chroot) build_chroot=1 ;;
    --new-base) new_base=1 ;;
    --help | -h)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    --) shift; break ;;
    -*) echo "usage: $0 [--build-chroot] [--new-base] [COMMAND...]" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
commands=("$@")
((${#commands[@]})) || commands=(scripts/run.sh scripts/test.sh)

[[ $(id -u) -eq 0 ]] || fail "needs root (debootstrap, chroot and mount): run it as root"
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
revision=$(git -C "$repo" rev-parse --short HEAD)
[[ -z $(git -C "$repo" status --porcelain --untracked-files=no) ]] ||
  say "note: uncommitted changes are not part of the run (it copies $revision)"

dir=${VERDLES_FRESH_DIR:-/var/tmp/verdles-fresh-machine}
base=$dir/base
debs=$dir/debs
mkdir -p "$dir" "$debs"

# The mirror and sources this machine's apt uses, so the root reaches the
# same archive (deb822 .sources files, else the one-line sources.list).
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[[ -n $mirror ]] || mirror=$(awk '/^deb / { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[[ -n $mirror ]] || mirror=http://deb.debian.org/debian

make_base() {
  if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap; } >&2 ||
      fail "cannot make a fresh root: debootstrap is not installed and apt-get could not install it"
  fi
  say "making a minimal Debian 12 root from $mirror (once; kept in $base)"
  rm -rf --one-file-system "$base.new"
  if ! debootstrap --variant=minbase bookworm "$base.new" "$mirror" >"$dir/debootstrap.log" 2>&1; then
    tail -n 5 "$dir/debootstrap.log" >&2
    fail "cannot make a fresh root: debootstrap failed (is $mirror reachable?); its log: $dir/debootstrap.log"
  fi
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    rm -f "$base.new/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$base.new/etc/apt/sources.list.d/"
  elif [[ -f /etc/apt/sources.list ]]; then
    cp /etc/apt/sources.list "$base.new/etc/apt/sources.list"
  fi
  rm -f "$base.new"/var/cache/apt/archives/*.deb # installed already: no use to a run
  rm -rf --one-file-system "$base"
  mv "$base.new" "$base"
  touch "$base/.verdles-fresh-base"
}

# What is mounted at or under a run's root, deepest first.
mounts_under() {
  awk -v root="$1" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
unmount_root() {
  local point
  while read -r point; do umount -l "$point" 2>/dev/null || true; done < <(mounts_under "$1")
}
# Removes a run's root; one that something is still mounted under is left.
remove_root() {
  unmount_root "$1"
  if [[ -n $(mounts_under "$1") ]]; then
    say "left $1 in place: something is still mounted under it"
    return 1
  fi
  rm -rf --one-file-system "$1"
}

# One run at a time makes or replaces the base; the others wait for it.
exec 9>"$dir/base.lock"
flock 9
# The roots of runs that were killed before they could clean up.
for stale in "$dir"/run.*; do
  [[ -d $stale ]] && ! kill -0 "${stale##*.}" 2>/dev/null || continue
  remove_root "$stale" || true
done
if ((new_base)) || [[ ! -e $base/.verdles-fresh-base ]]; then
  make_base
fi

root=$dir/run.$$
archives=$root/var/cache/apt/archives

# Keeps what the run downloaded for the next one (hard links, not copies),
# and drops what the archive has replaced since (apt-get autoclean, once the
# run has package lists to judge by).
keep_downloads() {
  local name
  [[ -d $archives ]] || return 0
  if [[ -f $root/.verdles-fresh-debs ]] && compgen -G "$root/var/lib/apt/lists/*_Packages*" >/dev/null; then
    chroot "$root" apt-get -qq autoclean >/dev/null 2>&1 || true
    while read -r name; do
      [[ -e $archives/$name ]] || rm -f "$debs/$name"
    done <"$root/.verdles-fresh-debs"
  fi
  find "$archives" -maxdepth 1 -name '*.deb' -exec cp -nl -t "$debs" {} + 2>/dev/null || true
}

cleanup() {
  local status=$? process
  # Whatever the commands left running inside the root ends with the run.
  for process in /proc/[0-9]*; do
    [[ $(readlink "$process/root" 2>/dev/null) == "$root" ]] && kill -9 "${process#/proc/}" 2>/dev/null
  done
  keep_downloads
  if [[ -n ${VERDLES_FRESH_KEEP:-} ]]; then
    unmount_root "$root"
    say "kept $root until the next run (unmounted: chroot into it after mounting /proc again)"
  else
    remove_root "$root" || true
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cp -a "$base" "$root"
exec 9>&-
find "$debs" -maxdepth 1 -name '*.deb' -printf '%f\n' >"$root/.verdles-fresh-debs"
find "$debs" -maxdepth 1 -name '*.deb' -exec cp -l -t "$archives" {} +
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount_bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2"
}
if ((build_chroot)); then
  say "a build chroot: the root is no mount point of its own"
else
  mount_bind "$root" "$root" # its own root mount, as on a machine or in a container
fi
for m in proc sys dev dev/pts; do mount_bind "/$m" "$root/$m"; done

mkdir -p "$root/src/VerdlesPanel"
git -C "$repo" archive HEAD | tar -x -C "$root/src/VerdlesPanel"
say "the tree at $revision in a new Debian 12 root"

environment=(HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
[[ -n ${VERDLES_JOBS:-} ]] && environment+=("VERDLES_JOBS=$VERDLES_JOBS")

status=0
for command in "${commands[@]}"; do
  say "$command"
  TIMEFORMAT="fresh-machine: $command: %0R s wall, %0U s user + %0S s system CPU"
  time {
    chroot "$root" /usr/bin/env -i "${environment[@]}" bash -c "cd /src/VerdlesPanel && $command" </dev/null ||
      status=$?
  }
  if ((status)); then
    say "$command FAILED (exit $status)"
    break
  fi
  say "$command passed"
done
exit $status
