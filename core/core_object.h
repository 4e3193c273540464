// What every object behind a crypto-core handle shares: the validity marker,
// the count of those who hold it and, for keys, network keys and bases, the
// owning library context.
#pragma once

#include <atomic>
#include <cstdint>

struct cr_context;

constexpr std::uint32_t CR_OBJECT_VALID = 0x53F92570u;

enum cr_handle_tag : std::uint32_t {
  CR_HANDLE_FREE = 0,
  CR_HANDLE_CONTEXT = 0x13485754u,
  CR_HANDLE_HASH = 0x51244424u,
  CR_HANDLE_PUBKEY = 0x33036336u,
  CR_HANDLE_ELGKEY = 0x21236512u,
  CR_HANDLE_NETKEY = 0x63093490u,
  CR_HANDLE_PKBASE = 0x42935721u,
};

struct CoreObject {
  std::uint32_t marker = CR_OBJECT_VALID;

  bool valid() const { return marker == CR_OBJECT_VALID; }

  // An object lives while anyone holds it: the handle table from
  // registration until its close (or the release of its context), and every
  // call that found it behind its handle until that call ends. A new object
  // starts held once, by whoever made it; the handle table takes that hold
  // over at registration.
  void hold() { holds_.fetch_add(1, std::memory_order_relaxed); }
  // Lets go of one hold; the last one releases the object.
  void let_go() {
    if (holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) release();
  }

  // How many hold it now (a call that found it counts from its find on).
  int holds() const { return holds_.load(std::memory_order_acquire); }

  // The context this object belongs to; null for hash objects, public keys
  // and contexts themselves. cr_uninit releases the objects of its context.
  virtual cr_context* owner() const { return nullptr; }

  // Wipes the object's secrets and marker, then frees it. Only the last
  // holder calls it (through let_go), or the maker of an object that was
  // never registered.
  virtual void release() = 0;

 protected:
  virtual ~CoreObject() = default;

 private:
  std::atomic<int> holds_{1};
};
