#include "link/link_state.h"

namespace tqz {

std::string client_peer_text(const ClientSlot& slot)
{
    if (slot.port == 0)
        return slot.address;
    return slot.address + ":" + std::to_string(slot.port);
}

void reset_link_state(LinkState& link)
{
    link.clients = ClientTable{};
    link.clients[0].in_use = true;
    link.tcp_connected = 0;
}

int link_ready(const LinkState& link)
{
    return is_serial(link) || link.tcp_connected == 1 ? 1 : 0;
}

void raise_reply_error(LinkState& link)
{
    link.reply_error = 1;
    link.bulk_error = 1;
}

int first_free_client_slot(const LinkState& link)
{
    for (int slot = 1; slot <= kMaxServerDevices; ++slot) {
        if (!link.clients[static_cast<std::size_t>(slot)].in_use)
            return slot;
    }
    return 0;
}

}  // namespace tqz
