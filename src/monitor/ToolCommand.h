#pragma once

#include <QString>
#include <array>

// The commands of the main toolbar, in toolbar order.
enum class ToolCommand {
  Link,
  Unlink,
  Inspection,
  Set,
  View1,
  View4,
  View6,
  View9,
  View16,
  View25,
  View36,
  View49,
  Subwindow,
  Review,
  DbSearch,
  Search,
  Help,
};

struct ToolCommandInfo {
  ToolCommand command;
  int id;           // command id, kept for the second window's buttons
  const char* tip;  // tool tip, as the operators know it
  int layoutCode;   // grid layout of a View command, 0 otherwise
  bool separatorBefore;
};

inline constexpr std::array<ToolCommandInfo, 17> kToolCommands{{
    {ToolCommand::Link, 32782, "Link", 0, false},
    {ToolCommand::Unlink, 32786, "Unink", 0, false},
    {ToolCommand::Inspection, 32781, "Inspection", 0, false},
    {ToolCommand::Set, 32780, "Set", 0, false},
    {ToolCommand::View1, 32771, "View1", 1, true},
    {ToolCommand::View4, 32772, "View4", 2, false},
    {ToolCommand::View6, 32788, "View6", 10, false},
    {ToolCommand::View9, 32773, "View9", 3, false},
    {ToolCommand::View16, 32774, "View16", 4, false},
    {ToolCommand::View25, 32775, "View25", 5, false},
    {ToolCommand::View36, 32776, "View36", 6, false},
    {ToolCommand::View49, 32777, "View49", 7, false},
    {ToolCommand::Subwindow, 32779, "Subwindow", 0, true},
    {ToolCommand::Review, 32783, "Review", 0, false},
    {ToolCommand::DbSearch, 32787, "DB Search", 0, false},
    {ToolCommand::Search, 32784, "Search", 0, false},
    {ToolCommand::Help, 32785, "Help", 0, true},
}};
