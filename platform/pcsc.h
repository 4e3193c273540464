// PC/SC smart-card readers: WinSCard on Windows, pcsc-lite elsewhere. The
// calls are the ones the USB token needs, with the PC/SC status codes
// (SCARD_*) as results. With the carrier simulation set (ZARN_CARRIER_SIM)
// the readers listed in its pcsc/readers file answer instead, their tokens
// file-backed (platform/device_sim.h); Wine's WinSCard is a stub, so the
// Windows tests go that way.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::pcsc {

using Status = std::uint32_t;

// The PC/SC codes the token path meets.
enum : Status {
  status_success = 0,
  status_internal_error = 0x80100001,    // SCARD_F_INTERNAL_ERROR
  status_invalid_parameter = 0x80100004, // SCARD_E_INVALID_PARAMETER
  status_no_memory = 0x80100006,         // SCARD_E_NO_MEMORY
  status_insufficient_buffer = 0x80100008,
  status_unknown_reader = 0x80100009,
  status_sharing_violation = 0x8010000B,
  status_no_smartcard = 0x8010000C,
  status_comm_error = 0x80100013,        // SCARD_F_COMM_ERROR
  status_no_service = 0x8010001D,
  status_no_readers = 0x8010002E,        // SCARD_E_NO_READERS_AVAILABLE
  status_removed_card = 0x80100069,      // SCARD_W_REMOVED_CARD
};

struct Context;
struct Card;

// SCardEstablishContext in user scope.
Status establish_context(Context** context);

// SCardListReadersA: every reader name, each ending in a zero byte, and a
// final zero byte, in a buffer of the length the first call reports. An
// allocation that fails gives status_no_memory.
Status list_readers(Context* context, std::vector<char>& names);

// SCardConnectA: exclusive, T=0 or T=1; *protocol gets the active one.
Status connect(Context* context, const char* reader, Card** card, std::uint32_t* protocol);

// SCardTransmit with the T=1 protocol header: *received is the capacity on
// entry and the answer's length (data and status word) on return.
Status transmit(Card* card, const std::uint8_t* command, std::uint32_t length, std::uint8_t* answer,
                std::uint32_t* received);

// SCardDisconnect, leaving the card as it is.
void disconnect(Card* card);

// SCardReleaseContext.
void release_context(Context* context);

}  // namespace platform::pcsc
