// What quayside keeps about the job across its runs, in a small file of its
// own in the slot ("quayside_state"): how often in a row a container
// stopped from outside was started again, at what progress, and whether
// quayside itself stopped the container. The container can write the slot:
// the file is read as bytes, bounded, never through a link, and what can't
// be read counts as nothing kept. Main thread only.
#pragma once

struct SlotState {
  int restarts = 0;                // temporary exits in a row for a container stopped from outside
  double restart_fraction = -1;    // the fraction done at the last of them; -1: none
  bool stopped_by_quayside = false;  // quayside stopped the container (a pause the engine can't do)
  // The container's last exit was judged a stop from outside and is to be
  // started again: the next run starts it without judging that exit again.
  bool restart_due = false;
};

// The state kept by the last run; the defaults when there is none.
SlotState read_slot_state();

// Keeps state for the next run, through a fresh temporary name. False when
// it can't be written (the log says why).
bool write_slot_state(const SlotState& state);

// Forgets the state: the job ends for good.
void clear_slot_state();
