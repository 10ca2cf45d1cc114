#!/usr/bin/env node
// Makes src/text/shift_jis_table.cpp: the Unicode character of every
// two-byte Shift_JIS code, as the browser decodes "Shift_JIS", so that the
// tool and the page read every name alike. Node's TextDecoder('shift_jis')
// gives the same characters as Chromium's for every two-byte code.
//
//   node scripts/make-shift-jis-table.js           write the table
//   node scripts/make-shift-jis-table.js --check   exit 1 unless the committed
//                                                  table is what Node decodes
//
// The single bytes are not in the table: ASCII and 0x80 stand for themselves
// and 0xA1 to 0xDF for the half-width katakana U+FF61 to U+FF9F, by rule.
// (Node's decoder differs from the browsers' there: it exchanges the control
// bytes 0x1A, 0x1C and 0x7F and rejects 0x80. Only the katakana are checked.)
'use strict';

const fs = require('fs');
const path = require('path');

const target = path.join(__dirname, '..', 'src', 'text', 'shift_jis_table.cpp');
const leadCount = 60;  // 0x81 to 0x9F, then 0xE0 to 0xFC
const trailCount = 188;  // 0x40 to 0x7E, then 0x80 to 0xFC
const perLine = 12;

function leadByte(lead) { return lead < 0x1f ? 0x81 + lead : 0xc1 + lead; }
function trailByte(trail) { return trail < 0x3f ? 0x40 + trail : 0x41 + trail; }
function hex(n, width) { return n.toString(16).toUpperCase().padStart(width, '0'); }

// Every two-byte code's character by pointer (lead × 188 + trail), 0 where
// the code stands for no character.
function decodeTable() {
  const decoder = new TextDecoder('shift_jis');
  const table = new Array(leadCount * trailCount).fill(0);
  for (let lead = 0; lead < leadCount; lead++) {
    for (let trail = 0; trail < trailCount; trail++) {
      const text = decoder.decode(new Uint8Array([leadByte(lead), trailByte(trail)]));
      const characters = [...text];
      if (characters.length !== 1 || text === '\ufffd') continue;
      const code = text.codePointAt(0);
      if (code > 0xffff) throw new Error(`code ${hex(leadByte(lead), 2)}${hex(trailByte(trail), 2)} decodes beyond U+FFFF`);
      table[lead * trailCount + trail] = code;
    }
  }
  for (let byte = 0xa1; byte <= 0xdf; byte++) {
    const text = decoder.decode(new Uint8Array([byte]));
    if (text.codePointAt(0) !== 0xff61 + byte - 0xa1 || text.length !== 1) {
      throw new Error(`byte ${hex(byte, 2)} is not the half-width katakana the tool gives it`);
    }
  }
  return table;
}

function source(table) {
  const lines = [
    '// Made by scripts/make-shift-jis-table.js from Node\'s TextDecoder(\'shift_jis\'):',
    '// do not edit. One block per lead byte, 188 codes each: trail bytes 0x40',
    '// to 0x7E, then 0x80 to 0xFC. 0 marks a code that stands for no character.',
    '#include "text/shift_jis_table.h"',
    '',
    'namespace rostrix {',
    '',
    'const std::uint16_t shiftJisTable[kShiftJisPointerCount] = {',
  ];
  for (let lead = 0; lead < leadCount; lead++) {
    lines.push(`    // 0x${hex(leadByte(lead), 2)}`);
    for (let first = 0; first < trailCount; first += perLine) {
      const row = [];
      for (let trail = first; trail < Math.min(first + perLine, trailCount); trail++) {
        const code = table[lead * trailCount + trail];
        row.push(code === 0 ? '0' : `0x${hex(code, 4)}`);
      }
      lines.push(`    ${row.join(', ')},`);
    }
  }
  lines.push('};', '', '}  // namespace rostrix', '');
  return lines.join('\n');
}

const made = source(decodeTable());
if (process.argv[2] === '--check') {
  const committed = fs.readFileSync(process.argv[3] || target, 'utf8');
  if (committed !== made) {
    const a = committed.split('\n');
    const b = made.split('\n');
    let line = 0;
    while (line < a.length && a[line] === b[line]) line++;
    console.error(`shift_jis_table.cpp differs from Node's decoder at line ${line + 1}:`);
    console.error(`  committed: ${a[line]}`);
    console.error(`  decoded:   ${b[line]}`);
    console.error('run: node scripts/make-shift-jis-table.js');
    process.exit(1);
  }
  console.log(`shift_jis_table.cpp: every two-byte code as Node decodes it`);
} else if (process.argv.length > 2) {
  console.error('usage: node scripts/make-shift-jis-table.js [--check [FILE]]');
  process.exit(2);
} else {
  fs.writeFileSync(target, made);
}
