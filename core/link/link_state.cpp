/*
 * Changes the link's flags, client table and queue of owed replies together, so that a failed read
 * is both removed and counted.
 */
#include "core/link/link_state.h"

namespace tqz {

std::string client_peer_text(const ClientSlot& slot)
{
    if (slot.port == 0)
        return slot.address;
    return slot.address + ":" + std::to_string(slot.port);
}

void reset_link_state(LinkState& link)
{
    // The owed replies and the error flags are left as they are.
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

void fail_owed_reply(LinkState& link, std::string_view cause)
{
    // Recorded before the empty check, so the cause is kept even when nothing is owed.
    link.last_failure.assign(cause);
    if (link.owed.empty())
        return;
    if (link.owed.front().kind == OwedKind::read)
        ++link.failed_reads;
    link.owed.pop_front();
}

void fail_all_owed_replies(LinkState& link, std::string_view cause)
{
    link.last_failure.assign(cause);
    // Each call removes one entry, which ends the loop.
    while (!link.owed.empty())
        fail_owed_reply(link, cause);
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
