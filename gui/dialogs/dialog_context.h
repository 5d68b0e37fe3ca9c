// What a dialog may reach of the program, and nothing more: the session (image, link state,
// transport, boxes), the guard every send goes through, the reply-window switch, the
// preferences writer, the TCP/IP link, the serial port, the user interface, the glyph
// workspace and the page dialogs' choices. The application builds one for its lifetime; dialog
// tests build one on a fake link (tests/gui/support/dialog_fixture.h).
// Every member refers to something that outlives every dialog.
#pragma once

#include "gui/app/preferences_writer.h"
#include "core/link/session.h"
#include "core/model/page_choices.h"

struct GlyphWorkspace;
class ReentrancyGuard;
class ReplyWindows;
class SerialLink;
class TcpLink;
class UserInterface;

struct DialogContext {
    tqz::Session& session;
    ReentrancyGuard& guard;
    ReplyWindows& reply_windows;
    const PreferencesWriter& preferences;
    TcpLink& tcp;
    SerialLink& serial;
    UserInterface& ui;               // the same object as session.prompter, with the file dialogs
    GlyphWorkspace& glyphs;          // the glyph lists' page, current files and editing marks
    tqz::PageChoices& page_choices;  // kept between openings, not reset by File > New

    tqz::ConfigImage& image() const { return session.image; }
    tqz::LinkState& link() const { return session.link; }

    // The operator changed a setting the settings file keeps: exit, New and Open ask before
    // it is lost. Replies from the device do not come here (the device holds the same values).
    void mark_unsaved() const { session.image.data_present = 1; }

    // The main window's hidden-entry click counter starts again (it lives in the link state).
    void reset_corner_clicks() const { session.link.corner_clicks = 0; }
};
