// Where a path of the volunteer's machine really lies, every link in it
// resolved, so that a mount is judged by the place it reaches and not by
// the name it was given. The slot (and with it any link in it) is the
// container's to change, so a link there is followed, never trusted.
// Reads the file system; any thread.
#pragma once

#include <string>
#include <vector>

// The places path may reach, each with every link resolved: the path as
// written (relative ones read against base, an absolute directory) and the
// path with its "." and ".." parts first taken by name, since engines hand
// either to the kernel. The part that does not exist is taken by name.
// Returns false, with problem set, when a part can't be followed (no
// permission, a loop of links).
bool resolved_places(const std::string& path, const std::string& base, std::vector<std::string>& places,
                     std::string& problem);

// path with every link resolved (as resolved_places, for a directory the
// volunteer names); the path made plain by name when it can't be followed.
std::string resolved_place(const std::string& path);

// Whether place is base or lies below it; both resolved.
bool lies_within(const std::string& place, const std::string& base);
