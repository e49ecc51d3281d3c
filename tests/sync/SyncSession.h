#pragma once

// A shown main window driven by real input, which remembers what the person
// typed so that every step can be checked against the rules the window keeps:
// the mask has no bit of an unavailable core, box i is enabled exactly when
// core i is available and checked exactly when mask bit i is set, the hex and
// binary fields show the mask in normal form except the one just typed in
// (which keeps the typed text), and the map fields and the small fields beside
// the core boxes hold only what was typed into them.

#include "model/MaskRules.h"
#include "support/WindowProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sync_test
{

constexpr uint64_t kAll = model::kAllOnes;

// The normal forms, from the independent model.
inline std::string Hex(uint64_t value) { return model::HexForm(value); }
inline std::string Bin(uint64_t value) { return model::BinForm(value); }

// What the window shows.
using View = probe::WindowState;

class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    probe::WindowProbe& Probe() { return m_probe; }
    View Read() const;

    // Person's actions; each one settles and then checks the rules.
    void TypeHex(const std::string& text);
    void TypeBin(const std::string& text);
    void InsertBin(long position, const std::string& text);
    void DeleteBinAt(long position);
    void TypeMap(int map, const std::string& text);
    void InsertMap(int map, long position, const std::string& text);
    void ToggleEnable(int map);
    void ClickCore(int core);
    // The box raises the same event a click makes it raise, without the X
    // server's round trip.
    void ToggleCore(int core);
    void ClickInvert();
    void TypeExtra(int core, const std::string& text);

    // The rules, checked against what was typed so far.
    void ExpectRules() const;
    // The mask (read from whichever field was not typed in) and the
    // availability shown by the boxes.
    void ExpectState(uint64_t mask, uint64_t avail) const;

    // The text the person left in the hex / binary field, if that field was
    // the last one typed in.
    bool HexEdited() const { return m_edited == Edited::Hex; }
    bool BinEdited() const { return m_edited == Edited::Bin; }

private:
    enum class Edited { None, Hex, Bin };
    void AfterProgramUpdate() { m_edited = Edited::None; }

    wxFrame* m_frame;
    probe::WindowProbe m_probe;
    Edited m_edited = Edited::None;
    std::string m_typed; // text of the field in m_edited
    std::string m_map[2];
    std::vector<std::string> m_extras;
};

} // namespace sync_test
