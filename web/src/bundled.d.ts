// Modules that web/bundle.js makes while it bundles the page.

/** The compiled tool's WebAssembly, as base64 text. */
declare module 'rostrix:wasm' {
  const base64: string;
  export default base64;
}

/** The worker's bundle, as the text of a script. */
declare module 'rostrix:worker' {
  const text: string;
  export default text;
}
