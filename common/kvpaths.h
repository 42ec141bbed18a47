#pragma once
// File names as Windows treats them: letter case does not matter and a trailing dot is dropped.

#include <QString>

#include <filesystem>

namespace kv {

// folder + separator + name; an empty folder gives the name alone.
QString joinPath(const QString& folder, const QString& name);

// "KOLVEX.DAT." -> "KOLVEX.DAT", as Windows does; "." and ".." stay.
QString dropTrailingDot(const QString& name);

// The entry of folder whose name equals name without regard to letter case
// (an exact match wins); when there is none, folder joined with name as given.
QString resolveName(const QString& folder, const QString& name);

// resolveName applied to each part of a relative path ("KOLVEX.ARC/20260101/x.DAT");
// an absolute path is resolved from its root.
QString resolvePath(const QString& folder, const QString& path);

// A path for the plain C++ parts and back, byte for byte as the system names it.
std::filesystem::path toFsPath(const QString& path);
QString fromFsPath(const std::filesystem::path& path);

} // namespace kv
