/*
 * Fills the table of the main window's tabs from widgets the form already holds, pairing a list
 * kind with its tab label, navigation panel, menu panel, grid and pager labels.
 */
#include "ui/mainform/TabPages.h"

#include "ui/widgets/ClickableLabel.h"
#include "ui_MainFormUnit.h"

namespace mainform {

// The rows must stand in the numeric order of plenko::BrowseType: operator[] uses the value as an
// index and does not compare the kind stored in the row, so swapped rows would give one tab the
// other's widgets. The form must be set up before this runs, as its pointers are read here.
TabPages::TabPages(const Ui::TMainForm& ui)
    : pages_{{
          {plenko::btTodo,
           {ui.LabelTab1,
            ui.PanelNavTodo,
            ui.PanelMenuTodo,
            ui.StringGridTodo,
            {ui.LabelPagerTodoInfo, ui.LabelPagerTodoPrev, ui.LabelPagerTodoNext,
             ui.LabelPagerTodoLast}}},
          {plenko::btTask,
           {ui.LabelTab2,
            ui.PanelNavTask,
            ui.PanelMenuTask,
            ui.StringGridTask,
            {ui.LabelPagerTaskInfo, ui.LabelPagerTaskPrev, ui.LabelPagerTaskNext,
             ui.LabelPagerTaskLast}}},
          {plenko::btBug,
           {ui.LabelTab3,
            ui.PanelNavBug,
            ui.PanelMenuBug,
            ui.StringGridBug,
            {ui.LabelPagerBugInfo, ui.LabelPagerBugPrev, ui.LabelPagerBugNext,
             ui.LabelPagerBugLast}}},
          {plenko::btStory,
           {ui.LabelTab4,
            ui.PanelNavStory,
            ui.PanelMenuStory,
            ui.StringGridStory,
            {ui.LabelPagerStoryInfo, ui.LabelPagerStoryPrev, ui.LabelPagerStoryNext,
             ui.LabelPagerStoryLast}}},
      }} {}

}  // namespace mainform
