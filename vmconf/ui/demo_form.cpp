/*
 * Builds a form from sample controls and wires their events to counters and captions, so that the
 * effect of input can be read back from the form. The constructor does all the setup; the handlers
 * then pass names from the text field to the list and show the key, scroll value and timer count
 * in labels. Texts with umlauts pass through FromUtf8, since the controls hold code page 437
 * bytes.
 */
#include "vmconf/ui/demo_form.h"

#include <string>

#include "common/cp437.h"

namespace vmconf::ui {

std::string KeyName(int key, int shift) {
  static const char* const kNames[] = {"Up", "Down", "Left", "Right", "Home",
                                       "End", "PgUp", "PgDn", "Ins"};
  std::string s;
  if (shift & kCtrlMask) s += "Ctrl+";
  if (shift & kAltMask) s += "Alt+";
  if (shift & kShiftMask) s += "Shift+";
  if (key >= kKeyF1 && key <= kKeyF12) return s + "F" + std::to_string(key - kKeyF1 + 1);
  // kNames must follow the order of the key codes from kKeyUp to kKeyInsert.
  if (key >= kKeyUp && key <= kKeyInsert) return s + kNames[key - kKeyUp];
  switch (key) {
    case kKeyBack: return s + "Back";
    case kKeyTab: return s + "Tab";
    case kKeyReturn: return s + "Enter";
    case kKeyEscape: return s + "Esc";
    case kKeyDelete: return s + "Del";
    default: break;
  }
  // Tested after the named keys, so that Tab or Enter does not end up here; key 1 gives "^A".
  if (key < 0x20) return s + "^" + char('@' + key);
  return s + "'" + char(key) + "'";
}

DemoForm::DemoForm() {
  Place(1, 1, 22, 78);
  SetCaption(FromUtf8("Demo der Fensterschicht"));
  RMain.Place(0, 0, 22, 78);
  RMain.SetCaption(FromUtf8("Größe && Übersicht"));
  RMain.SetColors(kBlack, kLightGray);

  BName.Place(0, 0, 1, 8);
  BName.SetCaption("&Name:");
  TName.Place(0, 9, 1, 30);
  TName.SetMaxLength(40);
  // Also counts the clearing of the field in BHinzu_Click.
  TName.Change = [this] { ++changes; };

  BNotiz.Place(2, 0, 1, 8);
  BNotiz.SetCaption("No&tiz:");
  TNotiz.Place(3, 0, 8, 40);
  TNotiz.SetMultiLine(true);
  TNotiz.SetScrollBars(ScrollBars::kBoth);
  TNotiz.SetText(FromUtf8("Zeile eins mit Umlauten: äöü ÄÖÜ ß\r\nZweite Zeile\r\n") +
                 std::string("Steuerbyte: \x1B Ende"));

  RArt.Place(0, 42, 4, 20);
  RArt.SetCaption("Art");
  OKurz.Place(0, 0, 1, 16);
  OKurz.SetCaption("&kurz");
  OLang.Place(1, 0, 1, 16);
  OLang.SetCaption("&lang");
  OKurz.SetValue(true);

  KGross.Place(4, 42, 1, 30);
  KGross.SetCaption(FromUtf8("&Großschreibung"));

  BListe.Place(5, 42, 1, 20);
  BListe.SetCaption("Namens&liste:");
  LNamen.Place(6, 42, 6, 30);
  // Must precede AddItem: the flag alone does not reorder items already in the list.
  LNamen.SetSorted(true);
  for (const char* n : {"Zander", "meier", "Abel", "Ochs"}) LNamen.AddItem(FromUtf8(n));
  // The visible part takes 9 columns and the five TABs lead to 16, 24, 32, 40 and 48, so the last
  // word starts beyond the 30 columns of the list.
  LNamen.AddItem(std::string("Esc\x1B-Byte\t\t\t\t\tverborgen"));
  LNamen.SetColors(kLightGray, kBlack);

  HWert.Place(12, 0, 1, 30);
  HWert.SetMin(0);
  HWert.SetMax(50);
  HWert.Change = [this] { HWert_Change(); };
  BWert.Place(12, 32, 1, 10);
  BWert.SetCaption("Wert: 0");
  BTicks.Place(13, 0, 1, 30);
  BTicks.SetCaption("Takte: 0");
  BTaste.Place(14, 0, 1, 40);
  BTaste.SetCaption("Taste:");
  // Pressing "&" puts that character into the caption, where it must not mark a hot key.
  BTaste.SetUseMnemonic(false);
  // Lets the form see keys before the focused control; Tab and matching Alt letters are handled
  // earlier and do not show up.
  KeyPreview = true;
  KeyDown = [this](int& key, int shift) { BTaste.SetCaption("Taste: " + KeyName(key, shift)); };

  BHinzu.Place(16, 0, 3, 18);
  BHinzu.SetCaption(FromUtf8("&Hinzufügen"));
  BHinzu.SetDefault(true);
  BHinzu.Click = [this] { BHinzu_Click(); };
  BFrage.Place(16, 20, 3, 18);
  BFrage.SetCaption("&Frage");
  BFrage.Click = [this] { BFrage_Click(); };
  BEnde.Place(16, 40, 3, 18);
  BEnde.SetCaption("&Ende");
  BEnde.SetCancel(true);
  BEnde.Click = [this] { BEnde_Click(); };

  ZTakt.SetInterval(1000);
  ZTakt.SetEnabled(true);
  ZTakt.Timer = [this] { ZTakt_Timer(); };
}

void DemoForm::BHinzu_Click() {
  if (TName.Text().empty()) return;
  std::string t = TName.Text();
  if (KGross.Value())
    for (char& c : t) c = vm::UpperAsciiAndUmlauts(c);
  if (!LNamen.AddItem(t)) MsgBox("Die Liste ist voll.");
  TName.SetText("");
  // After a mouse click the focus is on the button; this returns it for the next name.
  TName.SetFocus();
}

void DemoForm::BFrage_Click() {
  answer = MsgBox(FromUtf8("Wirklich?\rZweite Zeile mit Ümlaut"), kOkCancel, "Frage");
}

void DemoForm::BEnde_Click() {
  App().SetDesktopBlank();
  UnloadForm();
}

void DemoForm::HWert_Change() { BWert.SetCaption("Wert: " + std::to_string(HWert.Value())); }

// Counts firings, not elapsed seconds: a late pass adds just one.
void DemoForm::ZTakt_Timer() { BTicks.SetCaption("Takte: " + std::to_string(++ticks)); }

}  // namespace vmconf::ui
