#include "platform/pcsc.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/device.h"
#include "platform/device_sim.h"

#ifdef _WIN32
#include <windows.h>
#include <winscard.h>
#else
#include <winscard.h>  // pcsc-lite
#endif

namespace platform::pcsc {

struct Context {
  bool simulated = false;
  SCARDCONTEXT handle = 0;
};

struct Card {
  bool simulated = false;
  SCARDHANDLE handle = 0;
  std::string reader;
  std::unique_ptr<sim::TokenCommands> token;
};

namespace {

// ---- the simulated readers: <sim>/pcsc/readers, "<name>|<carrier>" a line ----

struct SimReader {
  std::string name;
  std::string carrier;
};

std::vector<SimReader> sim_readers() {
  std::vector<SimReader> readers;
  std::string text;
  if (!sim::read_file(sim::join(sim::join(sim::root(), "pcsc"), "readers"), text, 1 << 14)) return readers;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t bar = line.find('|');
    SimReader reader;
    reader.name = line.substr(0, bar);
    if (bar != std::string::npos) reader.carrier = line.substr(bar + 1);
    if (!reader.name.empty()) readers.push_back(reader);
  }
  return readers;
}

bool sim_fault(const char* key) {
  return sim::Faults(sim::join(sim::join(sim::root(), "pcsc"), "faults")).take(key);
}

Status logged(const std::string& operation, Status status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
  sim::log("pcsc " + operation + (status == status_success ? " ok " : " fail ") + code);
  return status;
}

std::string hex(const std::uint8_t* bytes, std::uint32_t length) {
  std::string text;
  char digits[3];
  for (std::uint32_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

}  // namespace

Status establish_context(Context** context) {
  if (context == nullptr) return status_invalid_parameter;
  *context = nullptr;
  auto made = std::make_unique<Context>();
  if (carrier_simulation_active()) {
    made->simulated = true;
    if (sim_fault("establish_fail")) return logged("establish", status_no_service);
    logged("establish", status_success);
  } else {
    LONG status = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &made->handle);
    if (status != SCARD_S_SUCCESS) return static_cast<Status>(status);
  }
  *context = made.release();
  return status_success;
}

Status list_readers(Context* context, std::vector<char>& names) {
  names.clear();
  if (context == nullptr) return status_invalid_parameter;
  if (context->simulated) {
    if (sim_fault("list_fail")) return logged("list", status_comm_error);
    std::vector<SimReader> readers = sim_readers();
    if (readers.empty()) return logged("list", status_no_readers);
    try {
      for (const SimReader& reader : readers) {
        names.insert(names.end(), reader.name.begin(), reader.name.end());
        names.push_back('\0');
      }
      names.push_back('\0');
    } catch (const std::bad_alloc&) {
      names.clear();
      return logged("list", status_no_memory);
    }
    return logged("list", status_success);
  }
  DWORD length = 0;
#ifdef _WIN32
  LONG status = SCardListReadersA(context->handle, nullptr, nullptr, &length);
#else
  LONG status = SCardListReaders(context->handle, nullptr, nullptr, &length);
#endif
  if (status != SCARD_S_SUCCESS) return static_cast<Status>(status);
  if (length == 0 || length > (1u << 20)) return status_no_readers;
  try {
    names.resize(length);
  } catch (const std::bad_alloc&) {
    return status_no_memory;
  }
#ifdef _WIN32
  status = SCardListReadersA(context->handle, nullptr, names.data(), &length);
#else
  status = SCardListReaders(context->handle, nullptr, names.data(), &length);
#endif
  if (status != SCARD_S_SUCCESS) {
    names.clear();
    return static_cast<Status>(status);
  }
  if (length < names.size()) names.resize(length);
  return status_success;
}

Status connect(Context* context, const char* reader, Card** card, std::uint32_t* protocol) {
  if (card != nullptr) *card = nullptr;
  if (context == nullptr || reader == nullptr || card == nullptr) return status_invalid_parameter;
  auto made = std::make_unique<Card>();
  made->reader = reader;
  if (context->simulated) {
    made->simulated = true;
    if (sim_fault("connect_fail")) return logged("connect " + made->reader, status_sharing_violation);
    const SimReader* found = nullptr;
    std::vector<SimReader> readers = sim_readers();
    for (const SimReader& candidate : readers)
      if (candidate.name == reader) {
        found = &candidate;
        break;
      }
    if (found == nullptr) return logged("connect " + made->reader, status_unknown_reader);
    std::wstring folder = sim::carrier_path(found->carrier);
    if (folder.empty() || !sim::Carrier(folder, false).present())
      return logged("connect " + made->reader, status_no_smartcard);
    made->token = std::make_unique<sim::TokenCommands>(folder);
    if (protocol != nullptr) *protocol = SCARD_PROTOCOL_T1;
    logged("connect " + made->reader, status_success);
  } else {
    DWORD active = 0;
#ifdef _WIN32
    LONG status = SCardConnectA(context->handle, reader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                &made->handle, &active);
#else
    LONG status = SCardConnect(context->handle, reader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                               &made->handle, &active);
#endif
    if (status != SCARD_S_SUCCESS) return static_cast<Status>(status);
    if (protocol != nullptr) *protocol = static_cast<std::uint32_t>(active);
  }
  *card = made.release();
  return status_success;
}

Status transmit(Card* card, const std::uint8_t* command, std::uint32_t length, std::uint8_t* answer,
                std::uint32_t* received) {
  if (card == nullptr || command == nullptr || answer == nullptr || received == nullptr)
    return status_invalid_parameter;
  const std::uint32_t capacity = *received;
  *received = 0;
  if (card->simulated) {
    std::string operation = "transmit " + hex(command, length < 4 ? length : 4);
    if (!card->token->reachable()) return logged(operation, status_removed_card);
    std::vector<std::uint8_t> reply = card->token->answer(command, length);
    if (reply.size() > capacity) return logged(operation, status_insufficient_buffer);
    std::memcpy(answer, reply.data(), reply.size());
    *received = static_cast<std::uint32_t>(reply.size());
    return logged(operation, status_success);
  }
  DWORD got = capacity;
  LONG status = SCardTransmit(card->handle, SCARD_PCI_T1, command, length, nullptr, answer, &got);
  if (status != SCARD_S_SUCCESS) return static_cast<Status>(status);
  *received = static_cast<std::uint32_t>(got);
  return status_success;
}

void disconnect(Card* card) {
  if (card == nullptr) return;
  if (card->simulated)
    logged("disconnect " + card->reader, status_success);
  else
    SCardDisconnect(card->handle, SCARD_LEAVE_CARD);
  delete card;
}

void release_context(Context* context) {
  if (context == nullptr) return;
  if (context->simulated)
    logged("release", status_success);
  else
    SCardReleaseContext(context->handle);
  delete context;
}

}  // namespace platform::pcsc
