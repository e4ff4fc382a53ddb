// How the program's heap holds the memory of large list loads (glibc's allocator; elsewhere this
// does nothing). Set at start, before any thread runs.
#pragma once

namespace platform {

// Two things keep the memory flat over many loads:
// - Blocks from 512 KiB up (the buffers of a long list's reply, a window's backing store) get a
//   mapping of their own, which goes back to the system when they are freed. glibc otherwise
//   raises that size each time such a block is freed, up to 32 MiB, so the buffers of every
//   later long reply land in the heap and stay there. Lower, a 2,000-item load pays for fresh
//   pages on every parse; higher, the login window's freed backing store stays in the heap.
// - Two heaps: the window thread's and one that the load workers, one after another, share.
//   glibc otherwise makes a heap for each thread that overlaps another, and each keeps what a
//   load left in it.
void KeepLoadsMemoryApart();

}  // namespace platform
