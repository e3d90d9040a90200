#!/usr/bin/env bash
# Writes the Windows Package Manager's manifests (format 1.9.0: version, installer and default
# locale) for the installer file as it will be downloaded. Run it on the final file, after
# signing: the manifest carries the file's SHA-256.
#
#   scripts/winget-manifest.sh --installer EXE --url URL [--output-dir DIR]
#
#   --installer EXE   the installer to publish (ZorvikVelnorSetup.exe, signed if it is signed)
#   --url URL         the https:// (or http://) address it is downloaded from
#   --output-dir DIR  where the three manifests go (default: the installer's folder)
#
# winget installs it with `ZorvikVelnorSetup.exe --smoke-install` (per user, no window) and appends
# `"<INSTALLPATH>"` when the user asks for a folder; the entry in the program list that the
# installation writes is the uninstall key "Zorvik Velnor", which is also the product code.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

installer= url= output_dir=
while (($#)); do
    case $1 in
    --installer | --url | --output-dir)
        (($# >= 2)) || usage
        case $1 in
        --installer) installer=$2 ;;
        --url) url=$2 ;;
        --output-dir) output_dir=$2 ;;
        esac
        shift 2
        ;;
    *) usage ;;
    esac
done
[[ -n $installer && -n $url ]] || usage
if [[ ! -f $installer ]]; then
    echo "--installer: no such file: $installer" >&2
    exit 2
fi
# The format takes an http(s) address of at most 2048 characters; one with white space, control
# characters, quotes or bytes that are no UTF-8 text would not be a download address (nor
# something the YAML text could carry as it is). The character classes are the same whatever the
# caller's locale.
export LC_ALL=C.UTF-8
if [[ ! $url =~ ^[Hh][Tt][Tt][Pp][Ss]?://[^[:space:][:cntrl:]\"\'\\]+$ ]] || ((${#url} > 2048)); then
    echo "--url: not an http:// or https:// address: $url" >&2
    exit 2
fi
output_dir=${output_dir:-$(dirname "$installer")}
mkdir -p "$output_dir"

# The product's identity, read from where the program itself takes it.
identity() {
    sed -n "s/^inline constexpr std::string_view $1 = \"\(.*\)\";\$/\1/p" \
        "$repo/install/identity.h"
}
product=$(identity PRODUCT_NAME)
version=$(identity VERSION)
publisher=$(identity PUBLISHER)
[[ -n $product && -n $version && -n $publisher ]] || {
    echo "cannot read the product's identity from install/identity.h" >&2
    exit 1
}

package_id=Zorvik.ZorvikVelnor
manifest_version=1.9.0
locale=en-US
sha256=$(sha256sum "$installer" | cut -d' ' -f1 | tr a-f A-F)
schema=https://aka.ms/winget-manifest

cat >"$output_dir/$package_id.yaml" <<YAML
# yaml-language-server: \$schema=$schema.version.$manifest_version.schema.json
PackageIdentifier: $package_id
PackageVersion: $version
DefaultLocale: $locale
ManifestType: version
ManifestVersion: $manifest_version
YAML

cat >"$output_dir/$package_id.installer.yaml" <<YAML
# yaml-language-server: \$schema=$schema.installer.$manifest_version.schema.json
PackageIdentifier: $package_id
PackageVersion: $version
Platform:
- Windows.Desktop
MinimumOSVersion: 10.0.0.0
InstallerType: exe
Scope: user
InstallModes:
- interactive
- silent
- silentWithProgress
InstallerSwitches:
  Silent: --smoke-install
  SilentWithProgress: --smoke-install
  InstallLocation: '"<INSTALLPATH>"'
UpgradeBehavior: install
ProductCode: $product
AppsAndFeaturesEntries:
- DisplayName: $product
  Publisher: $publisher
  DisplayVersion: $version
  ProductCode: $product
  InstallerType: exe
Installers:
- Architecture: x64
  InstallerUrl: '$url'
  InstallerSha256: $sha256
ManifestType: installer
ManifestVersion: $manifest_version
YAML

cat >"$output_dir/$package_id.locale.$locale.yaml" <<YAML
# yaml-language-server: \$schema=$schema.defaultLocale.$manifest_version.schema.json
PackageIdentifier: $package_id
PackageVersion: $version
PackageLocale: $locale
Publisher: $publisher
PackageName: $product
License: Proprietary
ShortDescription: Desktop trading suite for 64-bit Windows 10 and newer.
ManifestType: defaultLocale
ManifestVersion: $manifest_version
YAML

printf '%s\n' "$output_dir/$package_id.yaml" "$output_dir/$package_id.installer.yaml" \
    "$output_dir/$package_id.locale.$locale.yaml"
