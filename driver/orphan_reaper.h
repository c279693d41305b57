// Orphans: containers quayside made for a slot that is gone (the client
// crashed, the project was reset or the client reinstalled while no
// quayside ran), which nothing else would ever remove, and the images
// that only they used. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct JOB;

// A container to remove: its ID, name, image ID and slot directory.
struct Orphan {
  std::string id;
  std::string name;
  std::string image;
  std::string slot;
};

// Reads a "container inspect" reply (a JSON array): the containers named by
// quayside's scheme whose slot directory, the source of the first bind
// mount quayside gave them, gone() says is gone. A container whose slot
// can't be told is never one. Empty when the reply can't be read.
std::vector<Orphan> read_orphans(const std::string& reply, const std::function<bool(const std::string&)>& gone);

// At start-up, at most every few minutes for this user's engine and only
// when the machine-wide build lock is free at once: removes the orphans
// and their images, within about a second of the engine's time (what is
// left waits for the next start). Logs what it removed.
void reap_orphans(JOB& job);
