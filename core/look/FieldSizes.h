#pragma once
// Sizes of fields in pixels from counts of characters and text lines.

class Node;
class QFont;
class QFontMetrics;

// Width of a field that shows chars characters, with the application font.
int charsToPixels(int chars, int extra, const Node* node);
// The same with the given metrics; a node's "sample" text sets the width of its characters.
int charsToPixelsWithMetrics(const Node* node, int chars, const QFontMetrics& metrics, int extra);
// Height of lines text lines with the application font.
int linesToPixels(int lines);
int linesToPixelsForFont(const QFont& font, int lines);
