/*
 * Deterministic inputs for the codec and editor benchmarks: each generator seeds its own mt19937
 * with a fixed value, so a given size always yields the same bytes across calls and runs.
 * plainText strings words, occasional punctuation and CR LF breaks, then cuts to exactly `size`.
 */
#include "plain_text.h"

#include <random>

namespace orvelin::bench {

namespace {

// Windows-1251 Cyrillic letters: 0xC0..0xDF capitals, 0xE0..0xFF small.
char cyrillicLetter(std::mt19937& random, bool capital) {
    return static_cast<char>((capital ? 0xC0 : 0xE0) + random() % 32);
}

char latinLetter(std::mt19937& random, bool capital) {
    return static_cast<char>((capital ? 'A' : 'a') + random() % 26);
}

// A word of 1..9 letters, about one in five Latin; only its first letter is capital, and only at a
// sentence start.
void appendWord(std::string& text, std::mt19937& random, bool capital) {
    // Mostly Russian, now and then an English word.
    const bool latin = random() % 5 == 0;
    const std::size_t length = 1 + random() % 9;
    for (std::size_t i = 0; i < length; ++i) {
        const bool upper = capital && i == 0;
        text.push_back(latin ? latinLetter(random, upper) : cyrillicLetter(random, upper));
    }
}

}  // namespace

std::string plainText(std::size_t size) {
    static const char punctuation[] = {',', '.', ';', ':', '!', '?', '-'};
    std::mt19937 random(1251);
    std::string text;
    // The last pass can overshoot by at most 12 bytes (9 letters, a mark, CR LF), so 16 spare
    // avoids a final regrowth.
    text.reserve(size + 16);
    std::size_t lineStart = 0;
    bool sentenceStart = true;
    while (text.size() < size) {
        appendWord(text, random, sentenceStart);
        sentenceStart = false;
        if (random() % 6 == 0) {
            const char mark = punctuation[random() % sizeof punctuation];
            text.push_back(mark);
            sentenceStart = mark == '.' || mark == '!' || mark == '?';
        }
        // A line breaks once it passes 60..79 bytes, drawn anew for each word.
        if (text.size() - lineStart > 60 + random() % 20) {
            text += "\r\n";
            lineStart = text.size();
        } else {
            text.push_back(' ');
        }
    }
    // Trims the overshoot, which may cut a word or split the final CR LF.
    text.resize(size);
    return text;
}

std::string randomText(std::size_t size) {
    std::mt19937 random(255);
    // Starts at 1 so no byte is ever zero.
    std::uniform_int_distribution<int> value(1, 255);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(value(random));
    return text;
}

std::string loneBreakFile(std::size_t size) {
    std::string bytes(size, '\n');
    // Size 6 gives CR LF LF CR LF LF.
    for (std::size_t i = 0; i < size; i += 3) bytes[i] = '\r';
    return bytes;
}

}  // namespace orvelin::bench
