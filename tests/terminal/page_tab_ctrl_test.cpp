/*
 * Tests PageTabCtrl, which links pages to the items of a tab control on an owner dialog through a
 * headless UI host. AddTab places each page at the tab's origin plus an offset, keeps its size,
 * and shows only the selected page. Selection can come from SelectTab, SelectTabByCaption,
 * SelectAdjacentTab or a simulated user click, and every path respects per-tab enabled flags.
 * Removal keeps those flags with their tabs. Colours set on the control are stored on the owner's
 * tab control for the view.
 */
#include "terminal/page_tab_ctrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/headless_host.h"

namespace trainradio {
namespace {

constexpr int kTab = 10;

// The tab control sits at 8,16 in dialog units; the page positions expected below are derived from
// this origin.
ui::DialogTemplate OwnerTemplate() {
  ui::DialogTemplate t;
  t.id = 900;
  t.width = 300;
  t.height = 200;
  t.kind = ui::DialogKind::kChild;
  ui::ControlTemplate tab;
  tab.id = kTab;
  tab.kind = ui::ControlKind::kTab;
  tab.rect = {8, 16, 280, 170};
  t.controls.push_back(tab);
  return t;
}

ui::DialogTemplate PageTemplate(int id) {
  ui::DialogTemplate t;
  t.id = id;
  t.width = 100;
  t.height = 60;
  t.kind = ui::DialogKind::kChild;
  return t;
}

class PageTabCtrlTest : public ::testing::Test {
 protected:
  // Members start in declaration order (host, owner, tabs, pages). The owner is created and shown
  // before the pages are created as its children, and the pages are destroyed before the tabs and
  // the owner.
  PageTabCtrlTest() : owner(host, OwnerTemplate()), tabs(owner, kTab) {
    owner.Create(nullptr);
    owner.Show(true);
    for (int i = 0; i < 3; ++i) {
      pages.push_back(std::make_unique<ui::Window>(host, PageTemplate(901 + i)));
      pages.back()->Create(&owner);
    }
  }
  void AddThree() {
    tabs.AddTab(*pages[0], "一");
    tabs.AddTab(*pages[1], "二");
    tabs.AddTab(*pages[2], "三");
  }
  std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (const auto& p : pages) shown.push_back(p->IsVisible());
    return shown;
  }

  ui::HeadlessHost host;
  ui::Window owner;
  PageTabCtrl tabs;
  std::vector<std::unique_ptr<ui::Window>> pages;
};

TEST_F(PageTabCtrlTest, AddTabPlacesThePagesAndShowsOnlyTheFirst) {
  AddThree();
  EXPECT_EQ(owner.ItemCount(kTab), 3);
  EXPECT_EQ(owner.ItemText(kTab, 1), "二");
  EXPECT_EQ(tabs.CurSel(), 0);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  const ui::BaseUnits units = host.DialogBaseUnits();
  for (const auto& p : pages) {
    const ui::Rect r = p->WindowRect();
    // A page goes 4 pixels right of and 28 pixels below the tab's top-left corner once that corner
    // is converted from dialog units to pixels.
    EXPECT_EQ(r.x, units.ToPixelsX(8) + 4);
    EXPECT_EQ(r.y, units.ToPixelsY(16) + 28);
    EXPECT_EQ(r.width, units.ToPixelsX(100));  // size kept
    EXPECT_EQ(r.height, units.ToPixelsY(60));
  }
  // A tab added without an image index reports -1.
  EXPECT_EQ(tabs.ImageOf(0), -1);
  EXPECT_EQ(owner.control(kTab).itemEnabled, (std::vector<bool>{true, true, true}));
}

TEST_F(PageTabCtrlTest, PageOriginAppliesToLaterTabs) {
  tabs.AddTab(*pages[0], "一");
  // The new origin only affects tabs added afterwards: page 0 keeps the +28 offset, while page 1
  // lands exactly on the tab's top. The third AddTab argument becomes that tab's image index.
  tabs.SetPageOrigin(0, 0);
  tabs.AddTab(*pages[1], "二", 3);
  EXPECT_EQ(pages[0]->WindowRect().y, host.DialogBaseUnits().ToPixelsY(16) + 28);
  EXPECT_EQ(pages[1]->WindowRect().y, host.DialogBaseUnits().ToPixelsY(16));
  EXPECT_EQ(tabs.ImageOf(1), 3);
}

TEST_F(PageTabCtrlTest, SelectTabSwapsThePages) {
  AddThree();
  EXPECT_TRUE(tabs.SelectTab(1));
  EXPECT_TRUE(tabs.SelectTab(0));
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(tabs.SelectTab(2));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(owner.CurSel(kTab), 2);
  // The selected tab: true, nothing changes.
  EXPECT_TRUE(tabs.SelectTab(2));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
}

TEST_F(PageTabCtrlTest, UserClickShowsTheNewPage) {
  AddThree();
  // SelectItem on the owner stands for a user click, and the control follows it by showing the
  // matching page.
  ASSERT_TRUE(owner.SelectItem(kTab, 1));
  EXPECT_EQ(tabs.CurSel(), 1);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
}

TEST_F(PageTabCtrlTest, DisabledTabCannotBeSelected) {
  AddThree();
  tabs.EnableTab(1, false);
  EXPECT_FALSE(tabs.IsTabEnabled(1));
  EXPECT_EQ(owner.control(kTab).itemEnabled, (std::vector<bool>{true, false, true}));
  // A click on a disabled tab is refused, so the selection and the visible page stay on tab 0.
  owner.SelectItem(kTab, 1);
  EXPECT_EQ(tabs.CurSel(), 0);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(tabs.SelectTab(1));
  EXPECT_FALSE(tabs.SelectTabByCaption("二"));
  EXPECT_EQ(tabs.CurSel(), 0);

  tabs.EnableTab(1, true);
  EXPECT_EQ(owner.control(kTab).itemEnabled, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(tabs.SelectTab(1));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
}

TEST_F(PageTabCtrlTest, SelectAdjacentSkipsDisabledTabsAndStopsAtTheEnds) {
  AddThree();
  tabs.EnableTab(1, false);
  struct Case {
    int from;
    bool forward;
    bool result;
    int selected;
  };
  // With tab 1 disabled, moving forward from 0 lands on 2, moving back from 2 lands on 0, and a
  // move past either end returns false and leaves the selection unchanged.
  for (const auto& c : std::vector<Case>{{0, true, true, 2}, {2, false, true, 0}, {2, true, false, 2},
                                         {0, false, false, 0}}) {
    SCOPED_TRACE(std::to_string(c.from) + (c.forward ? " forward" : " back"));
    ASSERT_TRUE(tabs.SelectTab(c.from));
    EXPECT_EQ(tabs.SelectAdjacentTab(c.forward), c.result);
    EXPECT_EQ(tabs.CurSel(), c.selected);
    EXPECT_TRUE(pages[static_cast<std::size_t>(c.selected)]->IsVisible());
  }
}

TEST_F(PageTabCtrlTest, SelectByCaption) {
  AddThree();
  const std::string longCaption(70, 'a');
  ui::Window extra(host, PageTemplate(950));
  extra.Create(&owner);
  tabs.AddTab(extra, longCaption);
  EXPECT_TRUE(tabs.SelectTabByCaption("三"));
  EXPECT_EQ(tabs.CurSel(), 2);
  EXPECT_FALSE(tabs.SelectTabByCaption("四"));
  EXPECT_FALSE(tabs.SelectTabByCaption(""));
  EXPECT_EQ(tabs.CurSel(), 2);
  // Captions are compared as a 64-byte buffer holds them.
  EXPECT_FALSE(tabs.SelectTabByCaption(longCaption));
  EXPECT_TRUE(tabs.SelectTabByCaption(std::string(63, 'a')));
  EXPECT_EQ(tabs.CurSel(), 3);
}

TEST_F(PageTabCtrlTest, RemoveKeepsFlagsWithTheirTabs) {
  AddThree();
  tabs.EnableTab(2, false);
  // Removing tab 0 shifts the later tabs down: the disabled flag moves from index 2 to 1 together
  // with page 2.
  tabs.RemoveTab(0);
  EXPECT_EQ(tabs.TabCount(), 2);
  EXPECT_EQ(owner.ItemText(kTab, 0), "二");
  EXPECT_TRUE(tabs.IsTabEnabled(0));
  EXPECT_FALSE(tabs.IsTabEnabled(1));
  EXPECT_EQ(tabs.PageOf(1), pages[2].get());
  tabs.RemoveAllTabs();
  EXPECT_EQ(tabs.TabCount(), 0);
  EXPECT_EQ(owner.ItemCount(kTab), 0);
  // After RemoveAllTabs, index 0 is out of range, so it reports as not enabled.
  EXPECT_FALSE(tabs.IsTabEnabled(0));
}

TEST_F(PageTabCtrlTest, UnknownIndexesAreHarmless) {
  AddThree();
  EXPECT_FALSE(tabs.SelectTab(3));
  EXPECT_FALSE(tabs.SelectTab(-1));
  // Out-of-range and negative indexes are ignored by enable and remove, and select returns false
  // for them.
  tabs.EnableTab(7, false);
  tabs.RemoveTab(9);
  tabs.RemoveTab(-2);
  EXPECT_FALSE(tabs.IsTabEnabled(-1));
  EXPECT_EQ(tabs.TabCount(), 3);
  EXPECT_EQ(tabs.CurSel(), 0);
}

TEST_F(PageTabCtrlTest, ColoursAreStoredForTheView) {
  AddThree();
  const ui::TabColors& colors = owner.control(kTab).tabColors;
  // Each colour stays unset until it is assigned.
  EXPECT_FALSE(colors.selected || colors.disabled || colors.normal || colors.hot);
  EXPECT_FALSE(tabs.HotTracking());
  tabs.SetSelectedColor(0x0000FF);
  tabs.SetDisabledColor(0x808080);
  tabs.SetNormalColor(0x000000);
  EXPECT_EQ(colors.selected, 0x0000FFu);
  EXPECT_EQ(colors.disabled, 0x808080u);
  EXPECT_EQ(colors.normal, 0x000000u);
  EXPECT_FALSE(colors.hot.has_value());
  tabs.SetHotColor(0xFF0000);
  EXPECT_EQ(colors.hot, 0xFF0000u);
  // Hot tracking turns on only once a hot colour is set.
  EXPECT_TRUE(tabs.HotTracking());
}

}  // namespace
}  // namespace trainradio
