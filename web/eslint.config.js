// ESLint's recommended rules for the page's modules (browser and worker
// code, ES modules) and for the scripts and tests that run under Node; the
// tests and the benchmark also hold functions that run in the page.
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    files: ['src/**/*.js'],
    languageOptions: { sourceType: 'module', ecmaVersion: 2022, globals: { ...globals.browser, ...globals.worker } },
  },
  {
    files: ['*.js', 'tests/**/*.js', 'checks/**/*.js'],
    languageOptions: { sourceType: 'commonjs', ecmaVersion: 2022, globals: { ...globals.node } },
  },
  {
    files: ['bench.js', 'tests/**/*.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
